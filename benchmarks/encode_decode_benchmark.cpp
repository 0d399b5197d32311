// Encoding, decoding and the size of every delivered type, in XCDR1 and
// XCDR2: our support classes against Fast DDS's DynamicPubSubType on the same
// sample (its type built from the type object our registration puts in Fast
// DDS's registry), against an encoder and decoder written by hand for the type
// (hand_written_floor.hpp, where there is one) and against a plain memcpy of
// the encoded payload; "write" is the size and the encoding one after the
// other, as a writer calls them. Summaries of the ratios are printed after
// Google Benchmark's own report.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <fastdds/dds/domain/DomainParticipantFactory.hpp>
#include <fastdds/dds/xtypes/dynamic_types/DynamicData.hpp>
#include <fastdds/dds/xtypes/dynamic_types/DynamicDataFactory.hpp>
#include <fastdds/dds/xtypes/dynamic_types/DynamicPubSubType.hpp>
#include <fastdds/dds/xtypes/dynamic_types/DynamicType.hpp>
#include <fastdds/dds/xtypes/dynamic_types/DynamicTypeBuilder.hpp>
#include <fastdds/dds/xtypes/dynamic_types/DynamicTypeBuilderFactory.hpp>
#include <fastdds/dds/xtypes/dynamic_types/TypeDescriptor.hpp>
#include <fastdds/dds/xtypes/type_representation/ITypeObjectRegistry.hpp>

#include "delivered_types.hpp"
#include "hand_written_floor.hpp"
#include "sized_samples.hpp"

namespace {

namespace dds = eprosima::fastdds::dds;
using dds::DataRepresentationId_t;
using dds::DynamicData;
using dds::DynamicType;
using dds::MemberId;
using dds::ReturnCode_t;
using dds::traits;
using eprosima::fastdds::rtps::SerializedPayload_t;
using DataRef = traits<DynamicData>::ref_type;
using TypeRef = traits<DynamicType>::ref_type;

// Encoded size of every benchmarked sample, by "<type>/<version>".
std::map<std::string, uint32_t> payload_sizes;

// The subjects' names, in the order they were added.
std::vector<std::string> subject_names;

// Reports a failed set-up step on stderr and ends the process with status 1, so a comparison that
// does not hold produces no figures. The timed loops do not come here; they report through
// SkipWithError. Because it is [[noreturn]], callers such as id() and dynamic_type_of() need no
// path for going on with a bad value.
[[noreturn]] void die(
        const std::string& what)
{
    std::fprintf(stderr, "encode_decode_benchmark: %s\n", what.c_str());
    std::exit(1);
}

// Turns a return code into an exit, so that a sample filled only in part never reaches the
// comparison of encodings. `what` names the member or step for the message.
void ok(
        ReturnCode_t code,
        const char* what)
{
    if (code != dds::RETCODE_OK)
    {
        die(std::string("DynamicData: ") + what + " failed");
    }
}

// Finds a member by name on each call instead of keeping ids. That is slow, but it happens while
// samples are filled, before a timed loop runs. A name the dynamic type does not have ends the
// program.
MemberId id(
        const DataRef& data,
        const char* name)
{
    const MemberId member = data->get_member_id_by_name(name);
    if (member == dds::MEMBER_ID_INVALID)
    {
        die(std::string("no member ") + name);
    }
    return member;
}

// --- The same values, in DynamicData -------------------------------------

void to_dynamic(
        const std_msgs::msg::Header& header,
        DataRef data)
{
    // The nested structure is filled through a loan: borrow the member's data, set its fields,
    // give it back. The loan goes back before the next member of `data` is set.
    DataRef stamp = data->loan_value(id(data, "stamp"));
    ok(stamp->set_int32_value(id(stamp, "sec"), header.stamp().sec()), "sec");
    ok(stamp->set_uint32_value(id(stamp, "nanosec"), header.stamp().nanosec()), "nanosec");
    ok(data->return_loaned_value(stamp), "return stamp");
    ok(data->set_string_value(id(data, "frame_id"), header.frame_id()), "frame_id");
}

// Fills the three members that the matrix types share. The setter comes from the caller because
// DynamicData has a differently named method for each element type.
template<class Matrix, class Setter>
void matrix_to_dynamic(
        const Matrix& matrix,
        DataRef data,
        Setter set_values)
{
    ok(data->set_uint32_value(id(data, "rows"), matrix.rows()), "rows");
    ok(data->set_uint32_value(id(data, "cols"), matrix.cols()), "cols");
    ok(set_values(data, id(data, "data"), matrix.data()), "matrix data");
}

// Runs `fill(value, loaned)` between borrowing a structure member and returning it, so callers
// cannot forget the return. `fill` must not keep the reference it is given beyond the call.
template<class Nested, class Fill>
void nested_to_dynamic(
        DataRef data,
        const char* member,
        const Nested& value,
        Fill fill)
{
    DataRef loaned = data->loan_value(id(data, member));
    if (!loaned)
    {
        die(std::string("cannot loan ") + member);
    }
    fill(value, loaned);
    ok(data->return_loaned_value(loaned), member);
}

void to_dynamic(
        const zandrel_msgs::msg::TactileSensorSurface& surface,
        DataRef data)
{
    ok(data->set_uint32_value(id(data, "sensor_id"), surface.sensor_id()), "sensor_id");
    ok(data->set_string_value(id(data, "sensor_name"), surface.sensor_name()), "sensor_name");
    // Each matrix passes a setter for its own element type. The vector type is spelled out in the
    // inner lambda, so a changed element type in the message stops compiling here instead of being
    // converted silently.
    nested_to_dynamic(data, "uint8_data", surface.uint8_data(), [](const auto& m, DataRef d)
            {
                matrix_to_dynamic(m, d, [](DataRef x, MemberId i, const std::vector<uint8_t>& v)
                {
                    return x->set_uint8_values(i, v);
                });
            });
    nested_to_dynamic(data, "double_data", surface.double_data(), [](const auto& m, DataRef d)
            {
                matrix_to_dynamic(m, d, [](DataRef x, MemberId i, const std::vector<double>& v)
                {
                    return x->set_float64_values(i, v);
                });
            });
    nested_to_dynamic(data, "boolean_data", surface.boolean_data(), [](const auto& m, DataRef d)
            {
                matrix_to_dynamic(m, d, [](DataRef x, MemberId i, const std::vector<bool>& v)
                {
                    return x->set_boolean_values(i, v);
                });
            });
    ok(data->set_float32_value(id(data, "calibration_factor"), surface.calibration_factor()), "calibration_factor");
    ok(data->set_float32_value(id(data, "threshold_value"), surface.threshold_value()), "threshold_value");
}

void to_dynamic(
        const zandrel_msgs::msg::BaseEventInfo& event,
        DataRef data)
{
    ok(data->set_string_value(id(data, "text_1"), event.text_1()), "text_1");
    ok(data->set_string_value(id(data, "text_2"), event.text_2()), "text_2");
    ok(data->set_string_value(id(data, "text_3"), event.text_3()), "text_3");
    ok(data->set_int64_value(id(data, "int_value"), event.int_value()), "int_value");
}

// A sequence of structures: one element built and set per index.
template<class Element>
void sequence_to_dynamic(
        DataRef data,
        const char* member,
        const std::vector<Element>& values)
{
    DataRef sequence = data->loan_value(id(data, member));
    if (!sequence)
    {
        die(std::string("cannot loan ") + member);
    }
    // The element type is not passed in: it is read from the descriptor of the sequence's own
    // type, so this template serves surfaces and events alike.
    traits<dds::TypeDescriptor>::ref_type descriptor {traits<dds::TypeDescriptor>::make_shared()};
    ok(sequence->type()->get_descriptor(descriptor), "sequence descriptor");
    for (size_t i = 0; i < values.size(); ++i)
    {
        // Every index gets a fresh element, so nothing of the previous one remains in it. An empty
        // vector skips the loop and leaves the sequence as it was created.
        DataRef element = dds::DynamicDataFactory::get_instance()->create_data(descriptor->element_type());
        // The overload for the element has to be declared above this template. Neither argument's
        // type belongs to this unnamed namespace, so lookup at instantiation would not find an
        // overload that is added further down.
        to_dynamic(values[i], element);
        // Within a sequence the member id is the element's index, so no lookup by name is needed.
        ok(sequence->set_complex_value(static_cast<MemberId>(i), element), "sequence element");
    }
    ok(data->return_loaned_value(sequence), member);
}

// GripperSensorData and BodySensorData are unrelated C++ types with the same members, so one
// template fills both and the two overloads below only forward to it. The member names must exist
// in both dynamic types, or id() ends the program.
template<class Sensors>
void sensors_to_dynamic(
        const Sensors& sensors,
        DataRef data)
{
    nested_to_dynamic(data, "header", sensors.header(), [](const auto& h, DataRef d)
            {
                to_dynamic(h, d);
            });
    sequence_to_dynamic(data, "tactile_sensors", sensors.tactile_sensors());
    ok(data->set_uint32_value(id(data, "sensor_count"), sensors.sensor_count()), "sensor_count");
}

void to_dynamic(
        const zandrel_msgs::msg::GripperSensorData& sensors,
        DataRef data)
{
    sensors_to_dynamic(sensors, data);
}

void to_dynamic(
        const zandrel_msgs::msg::BodySensorData& sensors,
        DataRef data)
{
    sensors_to_dynamic(sensors, data);
}

template<class Pvat>
void pvat_to_dynamic(
        const Pvat& pvat,
        DataRef data)
{
    // The setter takes a vector, so each array is copied into a temporary one first. The member
    // name doubles as the text of the error message.
    auto set = [&data](const char* member, const auto& array)
            {
                ok(data->set_float64_values(id(data, member), std::vector<double>(array.begin(), array.end())), member);
            };
    set("position", pvat.position());
    set("velocity", pvat.velocity());
    set("acceleration", pvat.acceleration());
    set("effort", pvat.effort());
}

void to_dynamic(
        const zandrel_msgs_pod::msg::PvatData__7& pvat,
        DataRef data)
{
    pvat_to_dynamic(pvat, data);
}

void to_dynamic(
        const zandrel_msgs_pod::msg::PvatData__32& pvat,
        DataRef data)
{
    pvat_to_dynamic(pvat, data);
}

void to_dynamic(
        const zandrel_msgs::msg::PCLData& cloud,
        DataRef data)
{
    nested_to_dynamic(data, "header", cloud.header(), [](const auto& h, DataRef d)
            {
                to_dynamic(h, d);
            });
    ok(data->set_uint32_value(id(data, "num_of_points"), cloud.num_of_points()), "num_of_points");
    ok(data->set_float32_values(id(data, "positions"), cloud.positions()), "positions");
    ok(data->set_float32_values(id(data, "normals"), cloud.normals()), "normals");
    ok(data->set_uint8_values(id(data, "colors"), cloud.colors()), "colors");
}

void to_dynamic(
        const zandrel_msgs::msg::EventsInfo& info,
        DataRef data)
{
    sequence_to_dynamic(data, "events", info.events());
}

// --- Benchmarks ----------------------------------------------------------

// The DynamicType of a type, from the type object our registration made.
TypeRef dynamic_type_of(
        dds::TopicDataType& support)
{
    // Must come before the lookup below, which searches the registry under the support's name and
    // finds an entry once the type object has been registered.
    support.register_type_object_representation();
    dds::xtypes::TypeObjectPair objects;
    if (dds::DomainParticipantFactory::get_instance()->type_object_registry().get_type_objects(
                support.get_name(), objects) != dds::RETCODE_OK)
    {
        die("no type object registered for " + support.get_name());
    }
    // Built from the complete type object, the form that carries member names. The to_dynamic
    // functions depend on those names, as they find members through id().
    auto builder = dds::DynamicTypeBuilderFactory::get_instance()->create_type_w_type_object(
        objects.complete_type_object);
    if (!builder)
    {
        die("no DynamicType from the type object of " + support.get_name());
    }
    return builder->build();
}

// ZANDREL_BENCH_ITERATIONS=n runs every benchmark exactly n times: under
// callgrind, two counts (n and 1) give the instructions of one call, a figure
// that other work on the machine does not move.
template<class Body>
void add_benchmark(
        const std::string& name,
        Body body)
{
    // `body` is stored with the benchmark and runs long after the registering function has
    // returned, so it must own what it uses. The lambdas below therefore capture by value, shared
    // pointers included.
    benchmark::internal::Benchmark* added = benchmark::RegisterBenchmark(name.c_str(), body);
    // Read once for each lambda type this template is instantiated with. When the variable is
    // unset the pointer is null and Google Benchmark picks the number of iterations. With counts
    // of 101 and 1, for example, the difference in instructions covers 100 calls.
    static const char* fixed = std::getenv("ZANDREL_BENCH_ITERATIONS");
    if (fixed != nullptr)
    {
        added->Iterations(std::atoll(fixed));
    }
}

// Makes a payload of exactly the calculated size and encodes into it, for our support class and
// the dynamic one alike. `data` has to be what that support expects: a pointer to the message
// struct for ours, a pointer to a DataRef for DynamicPubSubType.
std::unique_ptr<SerializedPayload_t> encode(
        dds::TopicDataType& support,
        const void* data,
        DataRepresentationId_t representation)
{
    const uint32_t size = support.calculate_serialized_size(data, representation);
    auto payload = std::make_unique<SerializedPayload_t>(size);
    // Without this the padding would hold whatever the buffer contained, and the memcmp in
    // register_benchmarks could fail for two encodings that agree in every value.
    std::memset(payload->data, 0, size);    // padding is skipped, not written
    if (!support.serialize(data, *payload, representation))
    {
        die("cannot encode a " + support.get_name());
    }
    return payload;
}

// Everything the benchmarks of one type need, shared by its XCDR1 and XCDR2 registrations. The
// registered lambdas hold the shared pointer, so a Subject outlives add_type and stays valid while
// the benchmarks run.
struct Subject
{
    std::string name;
    std::shared_ptr<dds::TopicDataType> ours;
    // The type is erased so that one struct fits every message. The shared pointer was made for
    // the concrete type and still destroys it correctly.
    std::shared_ptr<void> sample;
    // Target of our decoder. Both versions and every iteration reuse it, so its strings and
    // vectors already have storage when timing starts.
    std::shared_ptr<void> decoded;
    std::shared_ptr<dds::DynamicPubSubType> dynamic;
    // The dynamic support is handed the address of this reference, not the address of the data it
    // refers to.
    DataRef dynamic_sample;
    DataRef dynamic_decoded;
    // The hand-written encoder and decoder, where the type has them; both
    // work on `sample` and `floor_decoded`.
    std::function<bool(SerializedPayload_t&, bool)> floor_encode;
    // Reads into a sample of its own that only the floor's lambdas hold, so it does not disturb
    // `decoded`.
    std::function<bool(const SerializedPayload_t&)> floor_decode;
    // Compares the floor's decoded sample with the original and then resets it, so it can be asked
    // once for each decode.
    std::function<bool()> floor_decoded_right;
};

// Proves first that all the contenders agree on this sample in this version, then registers their
// benchmarks. The checks run for each type at start-up, whatever filter is given on the command
// line, and a mismatch ends the program before anything is timed.
void register_benchmarks(
        const std::shared_ptr<Subject>& subject,
        DataRepresentationId_t representation,
        const char* version)
{
    std::shared_ptr<SerializedPayload_t> payload = encode(*subject->ours, subject->sample.get(), representation);
    // The address of the DataRef is passed here, while our support on the line above gets the bare
    // struct pointer.
    auto dynamic_payload = encode(*subject->dynamic, &subject->dynamic_sample, representation);
    // Same values, same encoding: otherwise the comparison means nothing.
    if (payload->length != dynamic_payload->length ||
            std::memcmp(payload->data, dynamic_payload->data, payload->length) != 0)
    {
        die(subject->name + " " + version + ": DynamicPubSubType encodes the sample differently");
    }
    // Both decoders read the payload that our encoder made. This also warms the two decoded
    // samples: the timed loops then write over data of the same shape instead of growing empty
    // containers.
    if (!subject->ours->deserialize(*payload, subject->decoded.get()) ||
            !subject->dynamic->deserialize(*payload, &subject->dynamic_decoded))
    {
        die(subject->name + " " + version + ": the payload does not decode");
    }

    // Forms the middle of each name, as in "encode/PCLData/xcdr1/ours". for_each_row rebuilds the
    // same names to find the times, so a change of the pattern has to be made in both places.
    const std::string suffix = "/" + subject->name + "/" + version;
    const int64_t bytes = payload->length;
    // Kept for the "bytes" column of the summary, under the same type name and version that
    // for_each_row hands out.
    payload_sizes[subject->name + "/" + version] = payload->length;
    // One buffer serves the encoders and the memcpy of this version, so they write to the same
    // memory. It is larger than the payload, and since it is allocated here the loops do not
    // measure an allocation for the output.
    auto output = std::make_shared<SerializedPayload_t>(payload->length + 64);

    add_benchmark("encode" + suffix + "/ours",
            [=](benchmark::State& state)
            {
                for (auto _ : state)
                {
                    // Clears the length left by the previous iteration. Otherwise an encoder that
                    // failed to set it would still pass the comparison below.
                    output->length = 0;
                    const bool ok = subject->ours->serialize(subject->sample.get(), *output, representation);
                    // Makes the compiler treat memory as read here, so the bytes just written
                    // cannot be dropped as unused.
                    benchmark::ClobberMemory();
                    // Checked in every iteration, at the price of a compare for each contender
                    // alike. `bytes` is signed because SetBytesProcessed takes a signed count,
                    // hence the cast.
                    if (!ok || static_cast<int64_t>(output->length) != bytes)
                    {
                        // An error marks the whole run, and SummaryReporter leaves such runs out,
                        // so the summary treats the benchmark as one that was not run. The break
                        // is needed because SkipWithError does not leave the loop by itself.
                        state.SkipWithError("encoding failed");
                        break;
                    }
                }
                state.SetBytesProcessed(state.iterations() * bytes);
            });
    add_benchmark("encode" + suffix + "/dynamic",
            [=](benchmark::State& state)
            {
                for (auto _ : state)
                {
                    output->length = 0;
                    const bool ok = subject->dynamic->serialize(&subject->dynamic_sample, *output, representation);
                    benchmark::ClobberMemory();
                    if (!ok || static_cast<int64_t>(output->length) != bytes)
                    {
                        state.SkipWithError("encoding failed");
                        break;
                    }
                }
                state.SetBytesProcessed(state.iterations() * bytes);
            });
    add_benchmark("decode" + suffix + "/ours",
            [=](benchmark::State& state)
            {
                for (auto _ : state)
                {
                    // Decodes the same payload over the same sample every time, so what is
                    // measured is the cost for a reused sample, not for a newly constructed one.
                    const bool ok = subject->ours->deserialize(*payload, subject->decoded.get());
                    benchmark::ClobberMemory();
                    if (!ok)
                    {
                        state.SkipWithError("decoding failed");
                        break;
                    }
                }
                state.SetBytesProcessed(state.iterations() * bytes);
            });
    add_benchmark("decode" + suffix + "/dynamic",
            [=](benchmark::State& state)
            {
                for (auto _ : state)
                {
                    const bool ok = subject->dynamic->deserialize(*payload, &subject->dynamic_decoded);
                    benchmark::ClobberMemory();
                    if (!ok)
                    {
                        state.SkipWithError("decoding failed");
                        break;
                    }
                }
                state.SetBytesProcessed(state.iterations() * bytes);
            });
    // Empty for types that add_floor does not handle. They get no floor benchmarks, and their
    // floor columns stay blank in the summary.
    if (subject->floor_encode)
    {
        // The hand-written encoder takes a flag in place of a representation id. add_type passes
        // just the two ids, so "not XCDR1" means XCDR2 here.
        const bool xcdr2 = representation != dds::XCDR_DATA_REPRESENTATION;
        // The floor writes the bytes we write and reads them back.
        SerializedPayload_t floor_payload(payload->length);
        std::memset(floor_payload.data, 0, payload->length);
        // This payload has room for exactly our length, so an encoder that needs even one more
        // byte fails its own bounds check. Comparing the lengths before the memcmp catches one
        // that writes less.
        if (!subject->floor_encode(floor_payload, xcdr2) || floor_payload.length != payload->length ||
                std::memcmp(floor_payload.data, payload->data, payload->length) != 0)
        {
            die(subject->name + " " + version + ": the hand-written encoder writes other bytes");
        }
        // The order matters: the second call compares what the first has just decoded, and resets
        // that sample afterwards.
        if (!subject->floor_decode(*payload) || !subject->floor_decoded_right())
        {
            die(subject->name + " " + version + ": the hand-written decoder reads another sample");
        }
        add_benchmark("encode" + suffix + "/floor",
                [=](benchmark::State& state)
                {
                    for (auto _ : state)
                    {
                        output->length = 0;
                        const bool ok = subject->floor_encode(*output, xcdr2);
                        benchmark::ClobberMemory();
                        if (!ok || static_cast<int64_t>(output->length) != bytes)
                        {
                            state.SkipWithError("encoding failed");
                            break;
                        }
                    }
                    state.SetBytesProcessed(state.iterations() * bytes);
                });
        add_benchmark("decode" + suffix + "/floor",
                [=](benchmark::State& state)
                {
                    for (auto _ : state)
                    {
                        const bool ok = subject->floor_decode(*payload);
                        benchmark::ClobberMemory();
                        if (!ok)
                        {
                            state.SkipWithError("decoding failed");
                            break;
                        }
                    }
                    state.SetBytesProcessed(state.iterations() * bytes);
                });
    }
    // Ours is the length written; Fast DDS's may be more (it counts the
    // alignment of an empty sequence of doubles in XCDR1).
    const auto size_ours = [=]
            {
                return subject->ours->calculate_serialized_size(subject->sample.get(), representation);
            };
    const auto size_dynamic = [=]
            {
                return subject->dynamic->calculate_serialized_size(&subject->dynamic_sample, representation);
            };
    // The expected sizes are taken once, outside the timed loops. Ours must equal the encoded
    // length exactly, while the dynamic one may be larger but not smaller, since payloads are
    // allocated from it.
    const uint32_t size = size_ours();
    const uint32_t dynamic_size = size_dynamic();
    if (size != payload->length || dynamic_size < size)
    {
        die(subject->name + " " + version + ": the size is not the length written");
    }
    // `size_of` is a generic parameter, not a std::function, so each size call can be inlined into
    // its loop and no indirect call is added to a very short measurement.
    const auto add_size = [&](const std::string& path, auto size_of, uint32_t expected)
            {
                // Captures by value although the enclosing lambda captures by reference: this body
                // runs after register_benchmarks has returned, when references to its locals would
                // dangle.
                add_benchmark("size" + suffix + "/" + path,
                        [=](benchmark::State& state)
                        {
                            for (auto _ : state)
                            {
                                const uint32_t got = size_of();
                                // Keeps the result alive, so the compiler cannot remove the size
                                // calculation.
                                benchmark::DoNotOptimize(got);
                                if (got != expected)
                                {
                                    state.SkipWithError("wrong size");
                                    break;
                                }
                            }
                        });
            };
    add_size("ours", size_ours, size);
    add_size("dynamic", size_dynamic, dynamic_size);
    // What a writer pays: the size, then the encoding.
    add_benchmark("write" + suffix + "/ours",
            [=](benchmark::State& state)
            {
                for (auto _ : state)
                {
                    const uint32_t got = size_ours();
                    benchmark::DoNotOptimize(got);
                    output->length = 0;
                    // The encoding runs only when the size is right, so a wrong size fails the run
                    // instead of being hidden by a good encoding.
                    const bool ok = got == size &&
                            subject->ours->serialize(subject->sample.get(), *output, representation);
                    benchmark::ClobberMemory();
                    if (!ok || static_cast<int64_t>(output->length) != bytes)
                    {
                        state.SkipWithError("size or encoding failed");
                        break;
                    }
                }
                state.SetBytesProcessed(state.iterations() * bytes);
            });
    add_benchmark("copy" + suffix + "/memcpy",
            [=](benchmark::State& state)
            {
                for (auto _ : state)
                {
                    // The lower bound for moving this many bytes: the whole payload is copied into
                    // the same output buffer, with no look at its structure. The summary divides
                    // our times by this one.
                    std::memcpy(output->data, payload->data, payload->length);
                    benchmark::DoNotOptimize(output->data);
                    benchmark::ClobberMemory();
                }
                state.SetBytesProcessed(state.iterations() * bytes);
            });
}

// The floor of the types that have one (hand_written_floor.hpp).
template<class T>
void add_floor(
        Subject& subject)
{
    // With `if constexpr` the calls into hand_written are compiled just for the types listed here.
    // A type added to this list needs a matching write and read in hand_written_floor.hpp.
    if constexpr (std::is_same<T, zandrel_msgs::msg::TactileSensorSurface>::value ||
            std::is_same<T, zandrel_msgs::msg::GripperSensorData>::value ||
            std::is_same<T, zandrel_msgs::msg::BodySensorData>::value ||
            std::is_same<T, zandrel_msgs::msg::PCLData>::value ||
            std::is_same<T, zandrel_msgs::msg::EventsInfo>::value)
    {
        // Shares ownership of the Subject's sample under its real type. The lambdas hold this
        // pointer and not the Subject, which would otherwise own functions that own it in turn.
        auto sample = std::static_pointer_cast<T>(subject.sample);
        auto decoded = std::make_shared<T>();
        subject.floor_encode = [sample](SerializedPayload_t& payload, bool xcdr2)
                {
                    return hand_written::serialize(*sample, payload, xcdr2);
                };
        subject.floor_decode = [decoded](const SerializedPayload_t& payload)
                {
                    return hand_written::deserialize(payload, *decoded);
                };
        subject.floor_decoded_right = [sample, decoded]()
                {
                    // The result is taken before the reset on the next line; comparing afterwards
                    // would test a default sample.
                    const bool right = *sample == *decoded;
                    *decoded = T();    // the next version decodes over a default sample again
                    return right;
                };
    }
    else
    {
        // Keeps the compiler from warning about an unused parameter in the instantiations without
        // a floor.
        static_cast<void>(subject);
    }
}

// Builds the Subject of one type in both worlds, then registers it for each version. `name` is
// used in the benchmark names, the size table and the summary rows, so two calls must not share
// one, even for the same message type.
template<class Support>
void add_type(
        const char* name,
        const typename Support::type& value)
{
    using T = typename Support::type;
    auto subject = std::make_shared<Subject>();
    // The order of these calls is the order of the rows in the summaries.
    subject_names.push_back(name);
    subject->name = name;
    subject->ours = std::make_shared<Support>();
    // A copy, so the caller's sample may go out of scope as soon as this function returns.
    subject->sample = std::make_shared<T>(value);
    subject->decoded = std::make_shared<T>();
    // Also registers our type object, which has to exist before a DynamicPubSubType can be made
    // from it.
    const TypeRef type = dynamic_type_of(*subject->ours);
    subject->dynamic = std::make_shared<dds::DynamicPubSubType>(type);
    subject->dynamic_sample = dds::DynamicDataFactory::get_instance()->create_data(type);
    subject->dynamic_decoded = dds::DynamicDataFactory::get_instance()->create_data(type);
    // Fills the dynamic sample from the same value. A member forgotten in the matching to_dynamic
    // shows up as differing bytes in register_benchmarks, provided its value is not the default.
    to_dynamic(value, subject->dynamic_sample);
    // Needs `sample` to be set, and must come before the registrations below, which test whether
    // floor_encode is filled.
    add_floor<T>(*subject);
    register_benchmarks(subject, dds::XCDR_DATA_REPRESENTATION, "xcdr1");
    register_benchmarks(subject, dds::XCDR2_DATA_REPRESENTATION, "xcdr2");
}

// Each block fills one sample and hands it over; the scopes keep the short name `s` free for the
// next type. PCLData comes twice, under two names, to compare a full cloud with an empty one.
void add_all_types()
{
    namespace zs = zandrel_samples;
    {
        zandrel_msgs::msg::TactileSensorSurface s;
        zs::fill(s, 16);    // 16 x 16 taxels
        add_type<zandrel_msgs::msg::TactileSensorSurfacePubSubType>("TactileSensorSurface", s);
    }
    {
        zandrel_msgs::msg::GripperSensorData s;
        zs::fill_sensors(s, 2, 16);
        add_type<zandrel_msgs::msg::GripperSensorDataPubSubType>("GripperSensorData", s);
    }
    {
        zandrel_msgs::msg::BodySensorData s;
        zs::fill_sensors(s, 8, 8);
        add_type<zandrel_msgs::msg::BodySensorDataPubSubType>("BodySensorData", s);
    }
    {
        zandrel_msgs_pod::msg::PvatData__7 s;
        zs::fill_pvat(s);
        add_type<zandrel_msgs_pod::msg::PvatData__7PubSubType>("PvatData__7", s);
    }
    {
        zandrel_msgs_pod::msg::PvatData__32 s;
        zs::fill_pvat(s);
        add_type<zandrel_msgs_pod::msg::PvatData__32PubSubType>("PvatData__32", s);
    }
    {
        zandrel_msgs::msg::PCLData s;
        zs::fill(s, 1000);    // 1000 points
        add_type<zandrel_msgs::msg::PCLDataPubSubType>("PCLData", s);
    }
    {
        zandrel_msgs::msg::EventsInfo s;
        zs::fill(s, 16);
        add_type<zandrel_msgs::msg::EventsInfoPubSubType>("EventsInfo", s);
    }
    {
        // The fixed cost of a call: a header and three empty sequences.
        zandrel_msgs::msg::PCLData s;
        zs::fill(s, 0);
        add_type<zandrel_msgs::msg::PCLDataPubSubType>("PCLData(empty)", s);
    }
}

// --- Summary -------------------------------------------------------------

// Console output as usual, plus the time per iteration of every benchmark
// (the median when repetitions are asked for).
class SummaryReporter : public benchmark::ConsoleReporter
{
public:

    // Prints through the base class first, then stores real time for the summaries. Without
    // repetitions a benchmark's own run is recorded; with them, the median takes its place.
    void ReportRuns(
            const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs)
        {
            // A failed run has no meaningful time. Leaving it out makes ns() return a negative
            // number for that name.
            if (run.error_occurred)
            {
                continue;
            }
            const std::string name = run.run_name.str();
            // Single runs are recorded until a median is known for the name. A run that arrives
            // later must not overwrite it, which is what medians_ guards.
            if (run.run_type == Run::RT_Iteration && !medians_.count(name))
            {
                times_[name] = run.GetAdjustedRealTime();
                units_[name] = run.time_unit;
            }
            else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
            {
                medians_[name] = true;
                times_[name] = run.GetAdjustedRealTime();
                units_[name] = run.time_unit;
            }
        }
    }

    // Nanoseconds per iteration, or a negative number when not run.
    double ns(
            const std::string& name) const
    {
        auto found = times_.find(name);
        if (found == times_.end())
        {
            return -1;
        }
        // The stored time is in the benchmark's own unit, and the multiplier is the number of
        // those units in a second. For 2.5 microseconds: 2.5 * 1e9 / 1e6 = 2500 ns.
        return found->second * 1e9 / benchmark::GetTimeUnitMultiplier(units_.at(name));
    }

private:

    // Filled together with units_ under the same key, so a name found here can be looked up there
    // with at().
    std::map<std::string, double> times_;
    std::map<std::string, benchmark::TimeUnit> units_;
    std::map<std::string, bool> medians_;
};

// Calls `row(type, version, ns)` for every type and version, where
// ns(kind, who) is the time of the benchmark "kind/type/version/who".
template<class Row>
void for_each_row(
        const SummaryReporter& reporter,
        Row row)
{
    for (const std::string& type : subject_names)
    {
        // Must list the version strings that add_type passes to register_benchmarks, as they are
        // part of every benchmark name.
        for (const char* version : {"xcdr1", "xcdr2"})
        {
            // The lambda given to the row is bound to this type and version, so a row names just
            // the kind and the contender. It captures by reference and is valid only during the
            // call.
            row(type, version, [&](const char* kind, const char* who)
                    {
                        return reporter.ns(std::string(kind) + "/" + type + "/" + version + "/" + who);
                    });
        }
    }
}

double ratio(
        double a,
        double b)
{
    // Returns zero when either time is missing, so the -1 from ns() does not become a misleading
    // quotient: ratio(300, 100) is 3, ratio(-1, 100) is 0.
    return a > 0 && b > 0 ? a / b : 0.0;
}

// A figure of a summary, blank where there is none (no benchmark of that
// kind for the type: a time below zero or a ratio of zero).
std::string cell(
        double value,
        int decimals)
{
    if (value <= 0)
    {
        return "";
    }
    char text[32];
    std::snprintf(text, sizeof(text), "%.*f", decimals, value);
    return text;
}

// Prints three tables from the recorded times: ours against dynamic and memcpy, the cost of a
// complete write, and ours against the floor. It must run after the benchmarks, since ns() knows
// nothing before that.
void print_summary(
        const SummaryReporter& reporter)
{
    std::printf("\nSummary (ns per sample; x = dynamic / ours; vs memcpy = ours / memcpy)\n");
    std::printf("%-22s %-5s %6s | %9s %9s %6s | %9s %9s %6s | %8s %8s %8s | %8s %8s %6s\n",
            "type", "cdr", "bytes", "enc ours", "enc dyn", "x", "dec ours", "dec dyn", "x",
            "memcpy", "enc/cpy", "dec/cpy", "size our", "size dyn", "x");
    for_each_row(reporter, [](const std::string& type, const char* version, auto ns)
            {
                const double eo = ns("encode", "ours");
                const double ed = ns("encode", "dynamic");
                const double d_o = ns("decode", "ours");
                const double dd = ns("decode", "dynamic");
                const double cp = ns("copy", "memcpy");
                const double so = ns("size", "ours");
                const double sd = ns("size", "dynamic");
                // A command-line filter can leave a type without any time. Such a row is dropped,
                // while a row with some times is printed with -1 for the missing ones and 0 for
                // their ratios.
                if (eo < 0 && ed < 0 && d_o < 0 && dd < 0 && cp < 0 && so < 0 && sd < 0)
                {
                    return;    // filtered out
                }
                // ratio(ed, eo) is dynamic over ours, so above 1 means ours is faster. The memcpy
                // columns are the other way round, ours over memcpy, where lower is better.
                std::printf("%-22s %-5s %6u | %9.0f %9.0f %6.1f | %9.0f %9.0f %6.1f | %8.0f %8.1f %8.1f | "
                "%8.0f %8.0f %6.1f\n",
                type.c_str(), version, payload_sizes[type + "/" + version], eo, ed, ratio(ed, eo), d_o, dd,
                ratio(dd, d_o), cp, ratio(eo, cp), ratio(d_o, cp), so, sd, ratio(sd, so));
            });

    std::printf("\nWhat a write pays (ns per sample; write = size, then encode, as a writer calls them)\n");
    std::printf("%-22s %-5s | %8s %8s %8s | %11s %12s\n",
            "type", "cdr", "size", "encode", "write", "size / enc", "write / enc");
    for_each_row(reporter, [](const std::string& type, const char* version, auto ns)
            {
                const double so = ns("size", "ours");
                const double eo = ns("encode", "ours");
                // Measured by a benchmark of its own, not added up from the two columns before it,
                // so it may differ from their sum.
                const double wo = ns("write", "ours");
                if (so < 0 && eo < 0 && wo < 0)
                {
                    return;
                }
                std::printf("%-22s %-5s | %8.1f %8.1f %8.1f | %11.2f %12.2f\n",
                type.c_str(), version, so, eo, wo, ratio(so, eo), ratio(wo, eo));
            });

    std::printf("\nAgainst the hand-written floor (ns per sample; /floor = ours / floor; "
            "2/1 = XCDR2 encode / XCDR1 encode)\n");
    std::printf("%-22s %-5s | %9s %9s %6s | %9s %9s %6s | %6s\n",
            "type", "cdr", "enc ours", "enc floor", "/floor", "dec ours", "dec floor", "/floor", "2/1");
    for_each_row(reporter, [&reporter](const std::string& type, const char* version, auto ns)
            {
                const double eo = ns("encode", "ours");
                const double ef = ns("encode", "floor");
                const double d_o = ns("decode", "ours");
                const double df = ns("decode", "floor");
                // Asked of the reporter directly, because `ns` is bound to the row's version and
                // the last column needs the XCDR1 time in the XCDR2 row.
                const double e1 = reporter.ns("encode/" + type + "/xcdr1/ours");
                if (eo < 0 && d_o < 0)
                {
                    return;
                }
                // Figures go through cell() and are printed as strings, so a missing floor shows
                // as an empty column. The 2/1 column is filled in XCDR2 rows only; in an XCDR1 row
                // it would compare a time with itself.
                std::printf("%-22s %-5s | %9s %9s %6s | %9s %9s %6s | %6s\n",
                type.c_str(), version, cell(eo, 0).c_str(), cell(ef, 0).c_str(), cell(ratio(eo, ef), 2).c_str(),
                cell(d_o, 0).c_str(), cell(df, 0).c_str(), cell(ratio(d_o, df), 2).c_str(),
                std::string(version) == "xcdr2" ? cell(ratio(eo, e1), 2).c_str() : "");
            });
}

} // namespace

int main(
        int argc,
        char** argv)
{
    // Registration has to come before RunSpecifiedBenchmarks, which runs what is registered by
    // then. All the checks of equal encodings happen here too.
    add_all_types();
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows from argv. Anything left over is reported as an
    // error, so a mistyped flag does not start a long run.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
    {
        return 1;
    }
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    print_summary(reporter);
    benchmark::Shutdown();
    return 0;
}
