import _motor_service_py as ext
import motor_service_py  # noqa: F401  (registers the proxy classes)


def test_fast_cdr_constants_come_from_the_installed_headers():
    assert ext.FASTCDR_VERSION_STR == "%d.%d.%d" % (
        ext.FASTCDR_VERSION_MAJOR, ext.FASTCDR_VERSION_MINOR, ext.FASTCDR_VERSION_MICRO)
