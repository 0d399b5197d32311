// Values generated for Fast DDS's dynamic data from its type alone (shared by
// the suites that cover every structure type): every member, element and
// literal is set from a deterministic stream.
#pragma once

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include <fastdds/dds/xtypes/dynamic_types/DynamicData.hpp>
#include <fastdds/dds/xtypes/dynamic_types/DynamicDataFactory.hpp>
#include <fastdds/dds/xtypes/dynamic_types/DynamicType.hpp>
#include <fastdds/dds/xtypes/dynamic_types/DynamicTypeMember.hpp>
#include <fastdds/dds/xtypes/dynamic_types/MemberDescriptor.hpp>
#include <fastdds/dds/xtypes/dynamic_types/TypeDescriptor.hpp>

namespace test_dynamic {

using namespace eprosima::fastdds::dds;
using Data = DynamicData::_ref_type;
using Type = DynamicType::_ref_type;

// Follows a chain of aliases one base type at a time, so an alias of an alias also ends at the
// underlying type; a type that is not an alias comes back unchanged. The handle is taken by value,
// so the loop can reassign it without touching the caller's.
inline Type resolved(
        Type type)
{
    while (type->get_kind() == TK_ALIAS)
    {
        TypeDescriptor::_ref_type descriptor {traits<TypeDescriptor>::make_shared()};
        type->get_descriptor(descriptor);
        type = descriptor->base_type();
    }
    return type;
}

// A failed lookup is recorded with EXPECT_EQ because the fatal ASSERT macros only work in
// functions that return void.
inline TypeDescriptor::_ref_type descriptor_of(
        const Type& type)
{
    TypeDescriptor::_ref_type descriptor {traits<TypeDescriptor>::make_shared()};
    EXPECT_EQ(RETCODE_OK, type->get_descriptor(descriptor));
    return descriptor;
}

// A deterministic stream of values: a type that shares its first members with
// another gets the same values for them.
class Values
{
public:

    // `minimum` must be at most 4, since length() divides by 5 - minimum. The added 1 gives seed 0
    // a nonzero starting state.
    explicit Values(
            uint64_t seed,
            uint32_t minimum = 0)
        : state_(seed * 0x9e3779b97f4a7c15ULL + 1)
        , minimum_(minimum)
    {
    }

    uint64_t next()
    {
        // A linear congruential step modulo 2^64. The low bits of such a generator repeat with
        // short periods, so the shift drops 24 of them and leaves values below 2^40.
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return state_ >> 24;
    }

    // Short lengths, from `minimum` to 4: alignment after odd sizes, empty
    // strings and sequences unless the minimum is above 0.
    uint32_t length()
    {
        // With minimum 0 the remainder is 0 to 4; with minimum 1 it is 0 to 3, giving 1 to 4.
        return minimum_ + static_cast<uint32_t>(next() % (5 - minimum_));
    }

    std::string text()
    {
        std::string out;
        // The extra 0 to 2 lets strings reach 6 characters, while `minimum` still holds as the
        // lower limit.
        for (uint32_t n = length() + static_cast<uint32_t>(next() % 3); n > 0; --n)
        {
            out += static_cast<char>('a' + next() % 26);
        }
        return out;
    }

private:

    uint64_t state_;
    uint32_t minimum_;
};

// Declared ahead because set_value and fill_values call each other to descend into nested types.
inline void fill_values(
        const Data& data,
        const Type& type,
        Values& values);

// Sets the value `id` (a member id, or an index of a collection) of `parent`.
inline void set_value(
        const Data& parent,
        MemberId id,
        const Type& declared,
        Values& values)
{
    const Type type = resolved(declared);
    // Drawn for every kind, even where strings and nested types leave it unused. Moving it into
    // the cases would shift every later value in the stream.
    const uint64_t v = values.next();
    ReturnCode_t rc = RETCODE_OK;
    switch (type->get_kind())
    {
        case TK_BOOLEAN: rc = parent->set_boolean_value(id, v & 1u); break;
        case TK_BYTE: rc = parent->set_byte_value(id, static_cast<eprosima::fastdds::rtps::octet>(v)); break;
        case TK_CHAR8: rc = parent->set_char8_value(id, static_cast<char>('a' + v % 26)); break;
        case TK_INT8: rc = parent->set_int8_value(id, static_cast<int8_t>(v)); break;
        case TK_UINT8: rc = parent->set_uint8_value(id, static_cast<uint8_t>(v)); break;
        case TK_INT16: rc = parent->set_int16_value(id, static_cast<int16_t>(v)); break;
        case TK_UINT16: rc = parent->set_uint16_value(id, static_cast<uint16_t>(v)); break;
        case TK_INT32: rc = parent->set_int32_value(id, static_cast<int32_t>(v)); break;
        case TK_UINT32: rc = parent->set_uint32_value(id, static_cast<uint32_t>(v)); break;
        // A draw has only 40 bits; multiplying by 0x10001 adds a copy shifted left by 16, so the
        // upper half of the 64-bit value is exercised too.
        case TK_INT64: rc = parent->set_int64_value(id, static_cast<int64_t>(v * 0x10001ULL)); break;
        case TK_UINT64: rc = parent->set_uint64_value(id, v * 0x10001ULL); break;
        // Dividing by 8 keeps every result exactly representable: remainder 1 gives -99.875, and
        // the range is -100 to 411.875.
        case TK_FLOAT32: rc = parent->set_float32_value(id, static_cast<float>(v % 4096) / 8.0f - 100.0f); break;
        case TK_FLOAT64: rc = parent->set_float64_value(id, static_cast<double>(v % 65536) / 16.0 - 1000.0); break;
        case TK_STRING8: rc = parent->set_string_value(id, values.text()); break;
        case TK_ENUM:
        {
            // One of the literals' values.
            DynamicTypeMember::_ref_type literal;
            MemberDescriptor::_ref_type md {traits<MemberDescriptor>::make_shared()};
            // The remainder picks a literal by index: with 3 literals, v = 7 selects index 1. The
            // enum needs at least one literal.
            ASSERT_EQ(RETCODE_OK, type->get_member_by_index(literal, static_cast<uint32_t>(v % type->get_member_count())));
            literal->get_descriptor(md);
            // The literal's number is read as text from its default value, and std::stoi throws if
            // that text is not numeric.
            rc = parent->set_int32_value(id, std::stoi(md->default_value()));
            break;
        }
        default:
        {
            // Created from the declared type, alias included, while the filling uses the resolved
            // one.
            Data element = DynamicDataFactory::get_instance()->create_data(declared);
            ASSERT_TRUE(element);
            // A fatal assertion inside only returns from that call, so execution continues here
            // and the element is still set and deleted.
            fill_values(element, type, values);
            rc = parent->set_complex_value(id, element);
            DynamicDataFactory::get_instance()->delete_data(element);
        }
    }
    EXPECT_EQ(RETCODE_OK, rc) << "kind " << static_cast<int>(type->get_kind()) << " at " << id;
}

// Fills a structure, sequence or array with generated values.
inline void fill_values(
        const Data& data,
        const Type& declared,
        Values& values)
{
    const Type type = resolved(declared);
    // Taken from the resolved type, because the element type and bounds read below belong to the
    // collection and not to an alias naming it.
    const TypeDescriptor::_ref_type descriptor = descriptor_of(type);
    switch (type->get_kind())
    {
        case TK_STRUCTURE:
            // Going in index order is what gives types with the same leading members the same
            // values for them.
            for (uint32_t i = 0; i < type->get_member_count(); ++i)
            {
                DynamicTypeMember::_ref_type member;
                ASSERT_EQ(RETCODE_OK, type->get_member_by_index(member, i));
                MemberDescriptor::_ref_type md {traits<MemberDescriptor>::make_shared()};
                member->get_descriptor(md);
                // Uses the member's own id, which need not equal its index.
                set_value(data, member->get_id(), md->type(), values);
            }
            break;
        case TK_SEQUENCE:
            // The length is drawn once, before any element; drawing it in the condition would
            // change the limit on each pass.
            for (uint32_t i = 0, n = values.length(); i < n; ++i)
            {
                set_value(data, i, descriptor->element_type(), values);
            }
            break;
        case TK_ARRAY:
        {
            // Elements are addressed by one flat index across all dimensions: bounds 2 and 3 give
            // n = 6 and indices 0 to 5.
            uint32_t n = 1;
            for (uint32_t dimension : descriptor->bound())
            {
                n *= dimension;
            }
            for (uint32_t i = 0; i < n; ++i)
            {
                set_value(data, i, descriptor->element_type(), values);
            }
            break;
        }
        default:
            // Kinds that set_value doesn't handle itself and that aren't structures, sequences or
            // arrays, such as unions, end here and fail the test.
            FAIL() << "cannot fill kind " << static_cast<int>(type->get_kind());
    }
}

} // namespace test_dynamic
