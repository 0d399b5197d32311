// Each delivered type published and taken through real Fast DDS entities.
// Intra-process delivery, data sharing and shared memory are off and the only
// transport is UDPv4 bound to 127.0.0.1, so every sample is encoded, sent
// over the loopback interface and decoded by our support classes.
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include <fastdds/LibrarySettings.hpp>
#include <fastdds/dds/domain/DomainParticipant.hpp>
#include <fastdds/dds/domain/DomainParticipantFactory.hpp>
#include <fastdds/dds/domain/qos/DomainParticipantQos.hpp>
#include <fastdds/dds/publisher/DataWriter.hpp>
#include <fastdds/dds/publisher/Publisher.hpp>
#include <fastdds/dds/publisher/qos/DataWriterQos.hpp>
#include <fastdds/dds/subscriber/DataReader.hpp>
#include <fastdds/dds/subscriber/SampleInfo.hpp>
#include <fastdds/dds/subscriber/Subscriber.hpp>
#include <fastdds/dds/subscriber/qos/DataReaderQos.hpp>
#include <fastdds/dds/topic/Topic.hpp>
#include <fastdds/dds/topic/TypeSupport.hpp>
#include <fastdds/rtps/transport/UDPv4TransportDescriptor.hpp>
#include <fastdds/utils/IPLocator.hpp>

#include <zandrel_dds_msgs/EventsInfo/EventsInfoPubSubTypes.hpp>
#include <zandrel_dds_msgs/PCLData/PCLDataPubSubTypes.hpp>
#include <zandrel_dds_msgs/TactileSensor/TactileSensorPubSubTypes.hpp>
#include <zandrel_dds_msgs/TypeDefinitions/TypeDefinitionsPubSubTypes.hpp>

#include "delivered_samples.hpp"

namespace {

using namespace eprosima::fastdds::dds;
using eprosima::fastdds::rtps::IPLocator;
using eprosima::fastdds::rtps::Locator_t;
using eprosima::fastdds::rtps::SerializedPayload_t;
using eprosima::fastdds::rtps::UDPv4TransportDescriptor;

// Our support class, noting the payloads it is asked to decode.
template<class Support>
class Recording : public Support
{
public:

    // Runs when the reader decodes a sample. It stores the bytes first and then lets the real
    // support decode them, so a payload is recorded even when decoding fails, and the result
    // handed back is the real support's own.
    bool deserialize(
            SerializedPayload_t& payload,
            void* data) override
    {
        {
            // The lock covers the copy alone; it is released before decoding starts.
            std::lock_guard<std::mutex> lock(mutex_);
            // Copies the bytes, encapsulation header included, because the payload belongs to the
            // caller and may not outlive this call.
            received_.emplace_back(payload.data, payload.data + payload.length);
        }
        return Support::deserialize(payload, data);
    }

    // Returns a copy taken under the lock, so the caller can index it without caring about
    // payloads recorded later.
    std::vector<std::vector<uint8_t>> received()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }

private:

    std::mutex mutex_;
    std::vector<std::vector<uint8_t>> received_;
};

Locator_t loopback()
{
    Locator_t locator;
    locator.kind = LOCATOR_KIND_UDPv4;
    IPLocator::setIPv4(locator, 127, 0, 0, 1);
    locator.port = 0;    // the domain's well-known ports
    return locator;
}

DomainParticipantQos loopback_only_qos(
        const std::string& name)
{
    DomainParticipantQos qos = PARTICIPANT_QOS_DEFAULT;
    qos.name(name);
    // With the built-in transports left on, two participants on one host could talk over shared
    // memory instead of the UDP transport added below.
    qos.transport().use_builtin_transports = false;
    auto udp = std::make_shared<UDPv4TransportDescriptor>();
    udp->interfaceWhiteList.push_back("127.0.0.1");
    // Other test processes may share the domain: reach a few more participants.
    udp->maxInitialPeersRange = 16;
    qos.transport().user_transports.push_back(udp);
    auto& builtin = qos.wire_protocol().builtin;
    builtin.avoid_builtin_multicast = true;
    builtin.initialPeersList.push_back(loopback());
    // Discovery traffic is received here, and user data on the default unicast locator below. Both
    // must stay on loopback, as the transport opens no other interface.
    builtin.metatrafficUnicastLocatorList.push_back(loopback());
    builtin.metatrafficMulticastLocatorList.clear();
    qos.wire_protocol().default_unicast_locator_list.push_back(loopback());
    qos.wire_protocol().default_multicast_locator_list.clear();
    return qos;
}

// One domain per process; topic names carry the process id as well, so
// concurrent runs never match each other's endpoints.
DomainId_t domain()
{
    // Gives 100 to 199; process 4321 gets 121. The upper end matters: the default port mapping
    // starts domain d at 7400 + 250 * d, so 199 starts at 57150, while domains above 232 would run
    // past port 65535. Processes whose ids differ by a multiple of 100 share a domain.
    return static_cast<DomainId_t>(100 + getpid() % 100);
}

std::string topic_name(
        const std::string& type,
        DataRepresentationId_t representation)
{
    // The representation is part of the name so that the two passes over one type use separate
    // topics.
    return "zandrel_test_" + std::to_string(getpid()) + "_" + type + "_" + std::to_string(representation);
}

// Writer and reader alike: reliable, transient local, no data sharing, and
// only `representation`.
template<class EndpointQos>
EndpointQos endpoint_qos(
        EndpointQos qos,
        DataRepresentationId_t representation)
{
    // Takes the default QoS by value and returns the changed copy. Both sides must go through
    // here: a reader asking for more than the writer offers, in reliability, durability or
    // representation, would not match.
    qos.reliability().kind = RELIABLE_RELIABILITY_QOS;
    qos.durability().kind = TRANSIENT_LOCAL_DURABILITY_QOS;
    qos.data_sharing().off();
    qos.representation().m_value = {representation};
    return qos;
}

// Polls every 10 ms. The predicate is tested before the clock, so it runs at least once, and false
// is returned only after a check that failed. The steady clock keeps the limit unaffected by
// changes to the system time.
template<class Predicate>
bool eventually(
        Predicate done,
        std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

class DeliveredTransport : public ::testing::Test
{
protected:

    void SetUp() override
    {
        DomainParticipantFactory* factory = DomainParticipantFactory::get_instance();
        // Library settings are process-wide, so the old ones are kept for TearDown. The new ones
        // have to be set before a participant exists, as the factory refuses changes while
        // participants are enabled.
        factory->get_library_settings(previous_settings_);
        eprosima::fastdds::LibrarySettings settings;
        settings.intraprocess_delivery = eprosima::fastdds::INTRAPROCESS_OFF;
        ASSERT_EQ(RETCODE_OK, factory->set_library_settings(settings));
        writer_participant_ = factory->create_participant(domain(), loopback_only_qos("zandrel_writer"));
        reader_participant_ = factory->create_participant(domain(), loopback_only_qos("zandrel_reader"));
        ASSERT_NE(nullptr, writer_participant_);
        ASSERT_NE(nullptr, reader_participant_);
    }

    void TearDown() override
    {
        DomainParticipantFactory* factory = DomainParticipantFactory::get_instance();
        for (DomainParticipant* participant : {writer_participant_, reader_participant_})
        {
            // Null when SetUp stopped early or creation failed; TearDown still runs then and must
            // delete whichever participant exists.
            if (participant)
            {
                // Clears what a round trip left behind when an assertion ended it early; the
                // factory does not delete a participant that still holds entities.
                EXPECT_EQ(RETCODE_OK, participant->delete_contained_entities());
                EXPECT_EQ(RETCODE_OK, factory->delete_participant(participant));
            }
        }
        // Comes after both deletions, for the same reason that SetUp changes the settings before
        // creating participants.
        factory->set_library_settings(previous_settings_);
    }

    // Publishes `sample` in `representation`, takes it on the other side and
    // checks what arrived against what our encoder writes.
    template<class Support>
    void round_trip(
            const typename Support::type& sample,
            DataRepresentationId_t representation,
            TypeSupport& writer_type,
            TypeSupport& reader_type,
            Recording<Support>& reader_support)
    {
        using T = typename Support::type;
        SCOPED_TRACE(representation);
        // The recorder is shared by both passes, so the check below compares with this count and
        // not with zero.
        const size_t received_before = reader_support.received().size();
        const std::string name = topic_name(writer_type.get_type_name(), representation);
        Topic* writer_topic = writer_participant_->create_topic(name, writer_type.get_type_name(), TOPIC_QOS_DEFAULT);
        Topic* reader_topic = reader_participant_->create_topic(name, reader_type.get_type_name(), TOPIC_QOS_DEFAULT);
        ASSERT_NE(nullptr, writer_topic);
        ASSERT_NE(nullptr, reader_topic);

        const DataWriterQos writer_qos = endpoint_qos(DATAWRITER_QOS_DEFAULT, representation);
        const DataReaderQos reader_qos = endpoint_qos(DATAREADER_QOS_DEFAULT, representation);

        Publisher* publisher = writer_participant_->create_publisher(PUBLISHER_QOS_DEFAULT);
        Subscriber* subscriber = reader_participant_->create_subscriber(SUBSCRIBER_QOS_DEFAULT);
        ASSERT_NE(nullptr, publisher);
        ASSERT_NE(nullptr, subscriber);
        DataWriter* writer = publisher->create_datawriter(writer_topic, writer_qos);
        DataReader* reader = subscriber->create_datareader(reader_topic, reader_qos);
        ASSERT_NE(nullptr, writer);
        ASSERT_NE(nullptr, reader);

        // Discovery is asynchronous and each side learns of the other separately, so both counts
        // are awaited before writing.
        ASSERT_TRUE(eventually([&]
                {
                    PublicationMatchedStatus written;
                    SubscriptionMatchedStatus read;
                    writer->get_publication_matched_status(written);
                    reader->get_subscription_matched_status(read);
                    return written.current_count == 1 && read.current_count == 1;
                })) << "writer and reader never matched";

        ASSERT_EQ(RETCODE_OK, writer->write(&sample));
        ASSERT_TRUE(reader->wait_for_unread_message(Duration_t(5, 0)));
        T received;
        SampleInfo info;
        // Taking the sample makes the reader call the recording support, which is why the payloads
        // are inspected only after this.
        ASSERT_EQ(RETCODE_OK, reader->take_next_sample(&received, &info));
        EXPECT_TRUE(info.valid_data);
        EXPECT_EQ(sample, received);

        // The reader decoded exactly what our encoder makes of the sample.
        Support own;
        SerializedPayload_t payload(own.calculate_serialized_size(&sample, representation));
        ASSERT_TRUE(own.serialize(&sample, payload, representation));
        const std::vector<uint8_t> expected(payload.data, payload.data + payload.length);
        const auto received_payloads = reader_support.received();
        ASSERT_EQ(received_before + 1, received_payloads.size());
        const std::vector<uint8_t>& arrived = received_payloads.back();
        // Guards the range below, which reads expected.size() bytes from the start of arrived.
        // Extra trailing bytes are accepted; only the prefix has to match.
        ASSERT_GE(arrived.size(), expected.size());
        EXPECT_EQ(expected, std::vector<uint8_t>(arrived.begin(), arrived.begin() + expected.size()));
        // The second byte of the encapsulation header names the encoding: 0x01 for XCDR, 0x09 for
        // XCDR2. Both are little-endian identifiers, so this expects a little-endian host.
        EXPECT_EQ(XCDR_DATA_REPRESENTATION == representation ? 0x01 : 0x09, arrived[1]);

        // Children go first: a publisher or subscriber cannot be deleted while it has endpoints,
        // nor a topic while an endpoint uses it.
        EXPECT_EQ(RETCODE_OK, publisher->delete_datawriter(writer));
        EXPECT_EQ(RETCODE_OK, subscriber->delete_datareader(reader));
        EXPECT_EQ(RETCODE_OK, writer_participant_->delete_publisher(publisher));
        EXPECT_EQ(RETCODE_OK, reader_participant_->delete_subscriber(subscriber));
        EXPECT_EQ(RETCODE_OK, writer_participant_->delete_topic(writer_topic));
        EXPECT_EQ(RETCODE_OK, reader_participant_->delete_topic(reader_topic));
    }

    template<class Support>
    void round_trip_both(
            const typename Support::type& sample)
    {
        // A participant keeps the first support registered under a name.
        auto* reader_support = new Recording<Support>();
        TypeSupport writer_type(new Support());
        // TypeSupport takes ownership of the raw pointer, so reader_support stays usable as long
        // as reader_type lives, which covers both passes.
        TypeSupport reader_type(reader_support);
        // Registration has to precede create_topic, which looks the type up by name in its
        // participant.
        ASSERT_EQ(RETCODE_OK, writer_type.register_type(writer_participant_));
        ASSERT_EQ(RETCODE_OK, reader_type.register_type(reader_participant_));
        // A fatal assertion inside round_trip leaves only that call, so the XCDR2 pass still runs
        // after a failed XCDR pass.
        round_trip<Support>(sample, XCDR_DATA_REPRESENTATION, writer_type, reader_type, *reader_support);
        round_trip<Support>(sample, XCDR2_DATA_REPRESENTATION, writer_type, reader_type, *reader_support);
    }

    eprosima::fastdds::LibrarySettings previous_settings_;
    DomainParticipant* writer_participant_ {nullptr};
    DomainParticipant* reader_participant_ {nullptr};
};

// GoogleTest builds a new fixture for each test, so each type gets fresh participants and no
// earlier registration can stand in for its recorder.
TEST_F(DeliveredTransport, TactileSensorSurface)
{
    round_trip_both<zandrel_msgs::msg::TactileSensorSurfacePubSubType>(delivered::surface_other());
}

TEST_F(DeliveredTransport, GripperSensorData)
{
    round_trip_both<zandrel_msgs::msg::GripperSensorDataPubSubType>(delivered::gripper_rich());
}

TEST_F(DeliveredTransport, BodySensorData)
{
    round_trip_both<zandrel_msgs::msg::BodySensorDataPubSubType>(delivered::body_rich());
}

TEST_F(DeliveredTransport, PvatData7)
{
    round_trip_both<zandrel_msgs_pod::msg::PvatData__7PubSubType>(delivered::pvat7_rich());
}

TEST_F(DeliveredTransport, PvatData32)
{
    round_trip_both<zandrel_msgs_pod::msg::PvatData__32PubSubType>(delivered::pvat32_rich());
}

TEST_F(DeliveredTransport, PCLData)
{
    round_trip_both<zandrel_msgs::msg::PCLDataPubSubType>(delivered::pcl_rich());
}

TEST_F(DeliveredTransport, EventsInfo)
{
    round_trip_both<zandrel_msgs::msg::EventsInfoPubSubType>(delivered::events_rich());
}

} // namespace
