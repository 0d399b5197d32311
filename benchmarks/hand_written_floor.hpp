// Benchmark-only: an encoder and decoder written by hand for a few of the
// delivered types, the floor that the generated code is measured against.
// Same bytes as the support classes (checked when the benchmark starts) and
// the same guards: a NUL in a string and a length beyond 32 bits are refused,
// no count is trusted before the payload is known to hold its elements, every
// DHEADER must fit what encloses it (a sequence's must end where it says),
// bool bytes must be 0 or 1. Each item checks its own bounds; decoding writes
// into the sample it is given, as a reused sample. Older versions of the types
// are not read (the support classes leave those to the Fast CDR functions).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <fastdds/rtps/common/SerializedPayload.hpp>

#include <zandrel_dds_msgs/EventsInfo/EventsInfo.hpp>
#include <zandrel_dds_msgs/PCLData/PCLData.hpp>
#include <zandrel_dds_msgs/TactileSensor/TactileSensor.hpp>
#include <zandrel_dds_msgs/runtime/cdr_members.hpp>

namespace hand_written {

using eprosima::fastdds::rtps::SerializedPayload_t;

// The per-item steps are small enough to be inlined everywhere.
#define HAND_WRITTEN_INLINE inline __attribute__((always_inline))

// Alignment of a value of `size` bytes: 8-byte values align to 4 in XCDR2.
template<bool Xcdr2>
constexpr size_t align_of(
        size_t size)
{
    // The result is a power of two for the sizes used here (1, 4 and 8), which the callers need:
    // they use `a - 1` as a bit mask. An 8-byte value gives 8 in XCDR1 and 4 in XCDR2; sizes up to
    // 4 give themselves.
    return size > 4 ? (Xcdr2 ? 4 : 8) : size;
}

// A bounds-checked cursor over the output buffer. Padding is counted from `base_`, the first byte
// after the encapsulation, not from the memory address. A method that returns false may leave
// earlier items written, so the caller has to give up the whole payload.
template<bool Xcdr2>
class Out
{
public:

    static constexpr bool xcdr2 = Xcdr2;

    Out(
            char* body,
            char* end)
        : base_(body)
        , pos_(body)
        , end_(end)
    {
    }

    // Where the next item would go; serialize() derives the payload's length from it.
    char* pos() const
    {
        return pos_;
    }

    // Each item takes the cursor into a local and stores it back after its
    // bytes, so that no byte store (which may alias the cursor) makes the
    // compiler reload it. The padding is zeroed by a store of the value's size
    // at the unaligned position, which the value then overwrites in part.
    template<class T>
    HAND_WRITTEN_INLINE bool number(
            T value)
    {
        constexpr size_t a = align_of<Xcdr2>(sizeof(T));
        char* const p = pos_;
        // The distance to the next multiple of `a`, taken as the negated offset masked with a - 1.
        // At offset 5 with a = 4: -5 & 3 = 3, so the value lands at 8. At offset 12 a double needs
        // 4 bytes of padding in XCDR1 and none in XCDR2.
        const size_t pad = static_cast<size_t>(base_ - p) & (a - 1);
        if (static_cast<size_t>(end_ - p) < pad + sizeof(T))
        {
            return false;
        }
        // This clears all the padding, because the padding is shorter than `a` and `a` is at most
        // sizeof(T). It also stays inside the range just checked.
        std::memset(p, 0, sizeof(T));
        std::memcpy(p + pad, &value, sizeof(T));
        pos_ = p + pad + sizeof(T);
        return true;
    }

    bool text(
            const std::string& value)
    {
        const size_t n = value.size();
        // The encoded length counts the terminator, so n + 1 must still fit in 32 bits. The string
        // is examined before anything is written. "map" becomes the length 4 followed by 'm', 'a',
        // 'p' and a zero byte.
        if (n >= UINT32_MAX || std::memchr(value.data(), 0, n) != nullptr ||
                !number(static_cast<uint32_t>(n + 1)))
        {
            return false;
        }
        char* const p = pos_;
        if (static_cast<size_t>(end_ - p) < n + 1)
        {
            return false;
        }
        std::memcpy(p, value.c_str(), n + 1);
        pos_ = p + n + 1;
        return true;
    }

    template<class T>
    bool numbers(
            const std::vector<T>& values)
    {
        const size_t n = values.size();
        if (n > UINT32_MAX || !number(static_cast<uint32_t>(n)))
        {
            return false;
        }
        // An empty sequence ends right after its count, with no padding for elements that are not
        // there. For doubles in XCDR1, aligning here would add up to 4 bytes and change the
        // encoding.
        if (n == 0)
        {
            return true;
        }
        constexpr size_t a = align_of<Xcdr2>(sizeof(T));
        char* const p = pos_;
        const size_t pad = static_cast<size_t>(base_ - p) & (a - 1);
        if (static_cast<size_t>(end_ - p) < pad + n * sizeof(T))
        {
            return false;
        }
        // Clears the possible padding. With at least one element, and `a` no larger than an
        // element, these bytes lie within the range checked above.
        std::memset(p, 0, a);
        std::memcpy(p + pad, values.data(), n * sizeof(T));
        pos_ = p + pad + n * sizeof(T);
        return true;
    }

    // std::vector<bool> stores packed bits and offers no array to copy from, so this overload
    // expands them to one byte each. One-byte elements need no padding.
    bool numbers(
            const std::vector<bool>& values)
    {
        const size_t n = values.size();
        if (n > UINT32_MAX || !number(static_cast<uint32_t>(n)))
        {
            return false;
        }
        char* const p = pos_;
        if (static_cast<size_t>(end_ - p) < n)
        {
            return false;
        }
        zandrel_dds_msgs::cdr::bits_to_bytes(values, 0, n, reinterpret_cast<uint8_t*>(p));
        pos_ = p + n;
        return true;
    }

    // XCDR2 only: a DHEADER reserved at `at`, written by `close`.
    HAND_WRITTEN_INLINE bool open(
            char*& at)
    {
        // XCDR1 has no such header: nothing is written, `at` keeps the caller's null and close()
        // ignores it. Writers can therefore call open and close for both versions.
        if constexpr (!xcdr2)
        {
            return true;
        }
        if (!number(uint32_t{0}))
        {
            return false;
        }
        // Counted back from the cursor because padding may have come before the header; the
        // position before number() could be too early.
        at = pos_ - 4;
        return true;
    }

    HAND_WRITTEN_INLINE void close(
            char* at)
    {
        if constexpr (xcdr2)
        {
            // Counts the bytes after the header, not the header itself. A stamp of two 32-bit
            // numbers gives 8. A Header with frame_id "map" gives 20: 4 + 8 for the stamp with its
            // header, 4 + 4 for the string.
            const uint32_t length = static_cast<uint32_t>(pos_ - at - 4);
            std::memcpy(at, &length, 4);
        }
    }

private:

    char* base_;
    char* pos_;
    char* end_;
};

// The reading counterpart of Out. `end_` moves: in XCDR2 it is the end of the innermost open
// structure or sequence, so the bounds check of each item also keeps it inside its DHEADER. The
// caller holds the outer ends in local variables.
template<bool Xcdr2>
class In
{
public:

    static constexpr bool xcdr2 = Xcdr2;

    In(
            const char* body,
            const char* end)
        : base_(body)
        , pos_(body)
        , end_(end)
    {
    }

    template<class T>
    HAND_WRITTEN_INLINE bool number(
            T& value)
    {
        constexpr size_t a = align_of<Xcdr2>(sizeof(T));
        const char* const p = pos_;
        const size_t pad = static_cast<size_t>(base_ - p) & (a - 1);
        // Compares sizes instead of forming a pointer that might lie beyond the buffer. On failure
        // neither the cursor nor `value` has changed.
        if (static_cast<size_t>(end_ - p) < pad + sizeof(T))
        {
            return false;
        }
        pos_ = p + pad + sizeof(T);
        std::memcpy(&value, p + pad, sizeof(T));
        return true;
    }

    bool text(
            std::string& value)
    {
        uint32_t n {0};
        if (!number(n))
        {
            return false;
        }
        // A length of zero, without even a terminator, is read as an empty string. Handling it
        // here also keeps p[n - 1] below from reading in front of the text.
        if (n == 0)
        {
            value.clear();
            return true;
        }
        const char* const p = pos_;
        if (static_cast<size_t>(end_ - p) < n)
        {
            return false;
        }
        pos_ = p + n;
        // Drops one trailing zero if there is one: length 4 with "map" and a zero gives three
        // characters. A string sent without a terminator keeps all its bytes.
        value.assign(p, n - (p[n - 1] == 0 ? 1 : 0));
        return true;
    }

    template<class T>
    bool numbers(
            std::vector<T>& values)
    {
        uint32_t n {0};
        if (!number(n))
        {
            return false;
        }
        if (n == 0)
        {
            values.clear();
            return true;
        }
        constexpr size_t a = align_of<Xcdr2>(sizeof(T));
        const char* const p = pos_;
        const size_t pad = static_cast<size_t>(base_ - p) & (a - 1);
        // Checked before the resize, so a huge count in a short payload is refused without
        // allocating. The count is widened first: 0x20000000 doubles would come to 0 bytes in
        // 32-bit arithmetic.
        if (static_cast<size_t>(end_ - p) < pad + static_cast<size_t>(n) * sizeof(T))
        {
            return false;
        }
        pos_ = p + pad + static_cast<size_t>(n) * sizeof(T);
        // Keeps the capacity of a reused vector, so decoding another sample of the same shape does
        // not allocate here.
        values.resize(n);
        std::memcpy(values.data(), p + pad, static_cast<size_t>(n) * sizeof(T));
        return true;
    }

    bool numbers(
            std::vector<bool>& values)
    {
        uint32_t n {0};
        if (!number(n))
        {
            return false;
        }
        const char* const p = pos_;
        if (static_cast<size_t>(end_ - p) < n)
        {
            return false;
        }
        // Collects the bits of all bytes and tests them once, instead of branching per element.
        // With n = 19, two words cover 16 bytes and the second loop takes the last 3. Each word is
        // read by memcpy because the bytes need not be aligned.
        uint64_t any {0};
        size_t i = 0;
        for (; i + 8 <= n; i += 8)
        {
            uint64_t word;
            std::memcpy(&word, p + i, 8);
            any |= word;
        }
        for (; i < n; ++i)
        {
            any |= static_cast<uint8_t>(p[i]);
        }
        // Any bit but the lowest of a byte means a value other than 0 or 1; a byte of 2 sets such
        // a bit. Tail bytes were added into the lowest byte of `any`, where the same mask applies.
        // The vector is untouched when this fails.
        if ((any & ~uint64_t{0x0101010101010101}) != 0)
        {
            return false;
        }
        pos_ = p + n;
        values.resize(n);
        zandrel_dds_msgs::cdr::bytes_to_bits(reinterpret_cast<const uint8_t*>(p), n, values, 0);
        return true;
    }

    // XCDR2 only: a DHEADER that fits what encloses it; what follows is read
    // within it. `outer` keeps the enclosing end.
    HAND_WRITTEN_INLINE bool open(
            const char*& outer)
    {
        if constexpr (!xcdr2)
        {
            return true;
        }
        uint32_t length {0};
        // The length is compared with the current end, so a nested structure cannot reach beyond
        // the one around it.
        if (!number(length) || static_cast<size_t>(end_ - pos_) < length)
        {
            return false;
        }
        // Saved in the caller's variable, one for each level, and put back by the matching close.
        // Closes therefore have to come in the reverse order of the opens.
        outer = end_;
        end_ = pos_ + length;
        return true;
    }

    // The end of a structure: a newer version's members are skipped.
    HAND_WRITTEN_INLINE void close_structure(
            const char* outer)
    {
        if constexpr (xcdr2)
        {
            // Jumps to the announced end even if members remain unread, then widens the limit
            // again. Without the jump, the next item would be read from the skipped members.
            pos_ = end_;
            end_ = outer;
        }
    }

    // The end of a sequence: exactly where its DHEADER says.
    HAND_WRITTEN_INLINE bool close_sequence(
            const char* outer)
    {
        if constexpr (!xcdr2)
        {
            return true;
        }
        // Elements that end early or leave bytes over mean that the count and the DHEADER
        // disagree, so the payload is refused. XCDR1 has no second length to compare with.
        if (pos_ != end_)
        {
            return false;
        }
        end_ = outer;
        return true;
    }

    // Bytes up to the innermost open end, in XCDR1 up to the end of the payload. The sequence
    // readers use it to judge a count before they resize.
    size_t left() const
    {
        return static_cast<size_t>(end_ - pos_);
    }

private:

    const char* base_;
    const char* pos_;
    const char* end_;
};

// -- the types ------------------------------------------------------------------

template<class Out>
bool write(
        Out& out,
        const std_msgs::msg::Header& header)
{
    char* own {nullptr};
    char* stamp {nullptr};
    // The chain of || writes in wire order and stops at the first failure. `stamp` is opened
    // inside `own` and closed before frame_id, so its DHEADER covers the two numbers only.
    if (!out.open(own) || !out.open(stamp) || !out.number(header.stamp().sec()) ||
            !out.number(header.stamp().nanosec()))
    {
        return false;
    }
    out.close(stamp);
    if (!out.text(header.frame_id()))
    {
        return false;
    }
    out.close(own);
    return true;
}

template<class In>
bool read(
        In& in,
        std_msgs::msg::Header& header)
{
    const char* own {nullptr};
    const char* stamp {nullptr};
    if (!in.open(own) || !in.open(stamp) || !in.number(header.stamp().sec()) ||
            !in.number(header.stamp().nanosec()))
    {
        return false;
    }
    // Has to come before frame_id is read: until then the limit is the stamp's own end, and the
    // string would not fit.
    in.close_structure(stamp);
    if (!in.text(header.frame_id()))
    {
        return false;
    }
    in.close_structure(own);
    return true;
}

// One template for the three matrix types; the overload of numbers() chosen for data() decides how
// the elements are written. The matrix has its own DHEADER in XCDR2, but none around the elements.
template<class Out, class Matrix>
bool write_matrix(
        Out& out,
        const Matrix& matrix)
{
    char* own {nullptr};
    if (!out.open(own) || !out.number(matrix.rows()) || !out.number(matrix.cols()) || !out.numbers(matrix.data()))
    {
        return false;
    }
    out.close(own);
    return true;
}

template<class In, class Matrix>
bool read_matrix(
        In& in,
        Matrix& matrix)
{
    const char* own {nullptr};
    // Rows and cols go through setters, so they are read into locals and stored once the whole
    // matrix has been read. The elements are decoded in place, so a later failure can leave them
    // changed.
    uint32_t rows {0};
    uint32_t cols {0};
    if (!in.open(own) || !in.number(rows) || !in.number(cols) || !in.numbers(matrix.data()))
    {
        return false;
    }
    matrix.rows(rows);
    matrix.cols(cols);
    in.close_structure(own);
    return true;
}

template<class Out>
bool write(
        Out& out,
        const zandrel_msgs::msg::TactileSensorSurface& surface)
{
    char* own {nullptr};
    // The order of the calls is the order of the members on the wire. A swap here or in the
    // matching read changes the encoding, and register_benchmarks then stops the program.
    if (!out.open(own) || !out.number(surface.sensor_id()) || !out.text(surface.sensor_name()) ||
            !write_matrix(out, surface.uint8_data()) || !write_matrix(out, surface.double_data()) ||
            !write_matrix(out, surface.boolean_data()) || !out.number(surface.calibration_factor()) ||
            !out.number(surface.threshold_value()))
    {
        return false;
    }
    out.close(own);
    return true;
}

template<class In>
bool read(
        In& in,
        zandrel_msgs::msg::TactileSensorSurface& surface)
{
    const char* own {nullptr};
    uint32_t id {0};
    float calibration {0};
    float threshold {0};
    if (!in.open(own) || !in.number(id) || !in.text(surface.sensor_name()) ||
            !read_matrix(in, surface.uint8_data()) || !read_matrix(in, surface.double_data()) ||
            !read_matrix(in, surface.boolean_data()) || !in.number(calibration) || !in.number(threshold))
    {
        return false;
    }
    surface.sensor_id(id);
    surface.calibration_factor(calibration);
    surface.threshold_value(threshold);
    in.close_structure(own);
    return true;
}

// GripperSensorData and BodySensorData.
template<class Out, class Sensors>
bool write_sensors(
        Out& out,
        const Sensors& sensors)
{
    char* own {nullptr};
    char* sequence {nullptr};
    const auto& surfaces = sensors.tactile_sensors();
    if (surfaces.size() > UINT32_MAX || !out.open(own) || !write(out, sensors.header()) ||
            !out.open(sequence) || !out.number(static_cast<uint32_t>(surfaces.size())))
    {
        return false;
    }
    for (const auto& surface : surfaces)
    {
        if (!write(out, surface))
        {
            return false;
        }
    }
    // Closed before sensor_count, which belongs to the enclosing structure and must not be counted
    // in the sequence's length.
    out.close(sequence);
    if (!out.number(sensors.sensor_count()))
    {
        return false;
    }
    out.close(own);
    return true;
}

template<class In, class Sensors>
bool read_sensors(
        In& in,
        Sensors& sensors)
{
    const char* own {nullptr};
    const char* sequence {nullptr};
    uint32_t n {0};
    // The smallest surface in XCDR1 has 52 bytes: id 4, empty string 4, three matrices of 12, two
    // floats of 4. XCDR2 adds four DHEADERs of 4, which makes 68. A count of 1000 with fewer than
    // 52000 bytes left is thus refused before the resize; 64-bit arithmetic keeps the product from
    // wrapping.
    if (!in.open(own) || !read(in, sensors.header()) || !in.open(sequence) || !in.number(n) ||
            static_cast<uint64_t>(n) * (In::xcdr2 ? 68 : 52) > in.left())    // the smallest surface
    {
        return false;
    }
    // Surfaces that a reused sample already has are kept and written over, together with the
    // storage of their strings and vectors.
    sensors.tactile_sensors().resize(n);
    for (auto& surface : sensors.tactile_sensors())
    {
        if (!read(in, surface))
        {
            return false;
        }
    }
    uint32_t count {0};
    if (!in.close_sequence(sequence) || !in.number(count))
    {
        return false;
    }
    sensors.sensor_count(count);
    in.close_structure(own);
    return true;
}

template<class Out>
bool write(
        Out& out,
        const zandrel_msgs::msg::PCLData& cloud)
{
    char* own {nullptr};
    // For an empty cloud this writes the header, the number of points and three zero counts, 16
    // bytes after the header.
    if (!out.open(own) || !write(out, cloud.header()) || !out.number(cloud.num_of_points()) ||
            !out.numbers(cloud.positions()) || !out.numbers(cloud.normals()) || !out.numbers(cloud.colors()))
    {
        return false;
    }
    out.close(own);
    return true;
}

template<class In>
bool read(
        In& in,
        zandrel_msgs::msg::PCLData& cloud)
{
    const char* own {nullptr};
    uint32_t points {0};
    if (!in.open(own) || !read(in, cloud.header()) || !in.number(points) || !in.numbers(cloud.positions()) ||
            !in.numbers(cloud.normals()) || !in.numbers(cloud.colors()))
    {
        return false;
    }
    cloud.num_of_points(points);
    in.close_structure(own);
    return true;
}

template<class Out>
bool write(
        Out& out,
        const zandrel_msgs::msg::EventsInfo& info)
{
    char* own {nullptr};
    char* sequence {nullptr};
    const auto& events = info.events();
    if (events.size() > UINT32_MAX || !out.open(own) || !out.open(sequence) ||
            !out.number(static_cast<uint32_t>(events.size())))
    {
        return false;
    }
    for (const auto& event : events)
    {
        // Each event is a structure with its own DHEADER in XCDR2, inside the one of the sequence.
        // int_value is aligned to 8 in XCDR1 and to 4 in XCDR2, so the padding after the strings
        // can differ between the versions.
        char* record {nullptr};
        if (!out.open(record) || !out.text(event.text_1()) || !out.text(event.text_2()) ||
                !out.text(event.text_3()) || !out.number(event.int_value()))
        {
            return false;
        }
        out.close(record);
    }
    out.close(sequence);
    out.close(own);
    return true;
}

template<class In>
bool read(
        In& in,
        zandrel_msgs::msg::EventsInfo& info)
{
    const char* own {nullptr};
    const char* sequence {nullptr};
    uint32_t n {0};
    // Three empty strings of 4 bytes and one 8-byte number make 20, and the record's DHEADER makes
    // it 24 in XCDR2. Padding can make a real record longer, so this is a lower bound that refuses
    // impossible counts; every item is still checked as it is read.
    if (!in.open(own) || !in.open(sequence) || !in.number(n) ||
            static_cast<uint64_t>(n) * (In::xcdr2 ? 24 : 20) > in.left())    // the smallest record
    {
        return false;
    }
    info.events().resize(n);
    for (auto& event : info.events())
    {
        const char* record {nullptr};
        int64_t value {0};
        if (!in.open(record) || !in.text(event.text_1()) || !in.text(event.text_2()) ||
                !in.text(event.text_3()) || !in.number(value))
        {
            return false;
        }
        event.int_value(value);
        in.close_structure(record);
    }
    if (!in.close_sequence(sequence))
    {
        return false;
    }
    in.close_structure(own);
    return true;
}

// -- whole payloads -------------------------------------------------------------

template<class T, class Out>
bool write_type(
        Out& out,
        const T& sample)
{
    // The two sensor types share a template that accepts any type, so it has a name of its own and
    // is chosen here, not by overloading write().
    if constexpr (std::is_same<T, zandrel_msgs::msg::GripperSensorData>::value ||
            std::is_same<T, zandrel_msgs::msg::BodySensorData>::value)
    {
        return write_sensors(out, sample);
    }
    else
    {
        return write(out, sample);
    }
}

template<class T, class In>
bool read_type(
        In& in,
        T& sample)
{
    if constexpr (std::is_same<T, zandrel_msgs::msg::GripperSensorData>::value ||
            std::is_same<T, zandrel_msgs::msg::BodySensorData>::value)
    {
        return read_sensors(in, sample);
    }
    else
    {
        return read(in, sample);
    }
}

template<class T>
bool serialize(
        const T& sample,
        SerializedPayload_t& payload,
        bool xcdr2)
{
    // Numbers are copied in the host's byte order, which agrees with this marker on a
    // little-endian machine.
    payload.encapsulation = CDR_LE;
    if (payload.max_size < 4)
    {
        return false;
    }
    char* data = reinterpret_cast<char*>(payload.data);
    // The second byte tells the versions apart, 0x09 for XCDR2 and 0x01 for XCDR1; deserialize()
    // picks its reader by the same byte.
    const char encapsulation[4] = {0x00, static_cast<char>(xcdr2 ? 0x09 : 0x01), 0x00, 0x00};
    std::memcpy(data, encapsulation, 4);
    // The limit is the buffer's capacity, not `length`, which the caller may have set to zero.
    char* end = data + payload.max_size;
    bool ok;
    // Out<true> and Out<false> are different types that live only inside their branches, so the
    // final position is carried out in this variable. Both begin at data + 4, which makes
    // alignment count from after the encapsulation.
    char* pos;
    if (xcdr2)
    {
        Out<true> out(data + 4, end);
        ok = write_type(out, sample);
        pos = out.pos();
    }
    else
    {
        Out<false> out(data + 4, end);
        ok = write_type(out, sample);
        pos = out.pos();
    }
    if (!ok)
    {
        return false;
    }
    // Includes the four encapsulation bytes. It is set on success only, so after a failure the
    // payload keeps its old length although some of its bytes may have been overwritten.
    payload.length = static_cast<uint32_t>(pos - data);
    return true;
}

template<class T>
bool deserialize(
        const SerializedPayload_t& payload,
        T& sample)
{
    const char* data = reinterpret_cast<const char*>(payload.data);
    // The length is tested first, so the two header bytes are read only if they exist. Anything
    // but the two encapsulations that serialize() writes is refused.
    if (payload.length < 4 || data[0] != 0 || (data[1] != 0x01 && data[1] != 0x09))
    {
        return false;
    }
    if (data[1] == 0x09)
    {
        // Limited by the payload's length, not its capacity, so bytes beyond the received data are
        // not read. If reading fails halfway, the sample may already hold some of the new values.
        In<true> in(data + 4, data + payload.length);
        return read_type(in, sample);
    }
    In<false> in(data + 4, data + payload.length);
    return read_type(in, sample);
}

} // namespace hand_written

#undef HAND_WRITTEN_INLINE
