"""The table of live samples (live_samples.i): one for every module of the
process, which survives SWIG's runtime module and serves finalisers while
the interpreter shuts down. Each program runs in a fresh interpreter (see
hostile.check).
"""

from hostile import check



# -- the process-wide sample table, the binding stand-in, pointer-object chains ----------

def test_samples_freed_while_the_interpreter_shuts_down():
    check("""
        import sys
        support = ext.new_TimePubSubType()


        class Late:
            def __init__(self):
                self.support = support
                self.sample = ext.TimePubSubType_create_data(support)

            def __del__(self):
                ext.TimePubSubType_delete_data(self.support, self.sample)


        keep = Late()
        # SWIG's runtime module dropped takes nothing of the layer with it.
        del sys.modules["swig_runtime_data4"]
        gc.collect()
        sample = ext.TimePubSubType_create_data(support)
        assert ext.TimePubSubType_delete_data(support, sample) is None
        assert "argument 2 of type 'void *'" in raises(TypeError, ext.TimePubSubType_delete_data, support, sample)
        # Late's finaliser runs while the interpreter shuts down.
    """)
