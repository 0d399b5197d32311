// Registration of XTypes type objects in Fast DDS's process-wide registry,
// written once for every generated register_<Type>_type_identifier.
#pragma once

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <fastdds/dds/domain/DomainParticipantFactory.hpp>
#include <fastdds/dds/log/Log.hpp>
#include <fastdds/dds/xtypes/type_representation/ITypeObjectRegistry.hpp>
#include <fastdds/dds/xtypes/type_representation/TypeObject.hpp>
#include <fastdds/dds/xtypes/type_representation/TypeObjectUtils.hpp>

namespace zandrel_dds_msgs {
namespace xtypes {

namespace x = eprosima::fastdds::dds::xtypes;
using x::TypeIdentifierPair;
using RegisterFunction = void (*)(TypeIdentifierPair&);

constexpr const char* log_category = "XTYPES_TYPE_REPRESENTATION";

// Where a registration function logs from: its generated source and name.
struct Site
{
    const char* file;
    const char* function;
};

inline void log_error(
        const Site& site,
        int line,
        const std::string& message)
{
    eprosima::fastdds::dds::Log::QueueLog(message,
            eprosima::fastdds::dds::Log::Context{site.file, line, site.function, log_category},
            eprosima::fastdds::dds::Log::Kind::Error);
}

inline x::ITypeObjectRegistry& registry()
{
    return eprosima::fastdds::dds::DomainParticipantFactory::get_instance()->type_object_registry();
}

inline bool lookup(
        const std::string& name,
        TypeIdentifierPair& pair)
{
    return eprosima::fastdds::dds::RETCODE_OK == registry().get_type_identifiers(name, pair);
}

// The complete identifier of a pair, or nullptr when the pair is not
// consistent. Fast DDS answers an empty pair as consistent; we do not.
inline const x::TypeIdentifier* complete_identifier(
        const TypeIdentifierPair& pair)
{
    if (x::TK_NONE == pair.type_identifier1()._d())
    {
        return nullptr;
    }
    bool consistent {false};
    const x::TypeIdentifier& id = x::TypeObjectUtils::retrieve_complete_type_identifier(pair, consistent);
    return consistent ? &id : nullptr;
}

// A named type (structure or alias): its registry name and, when it may be
// missing, the function that registers it.
struct Named
{
    std::string name;
    RegisterFunction register_type;
};

// What a member, a sequence element or an array element refers to.
struct TypeRef
{
    enum class Kind
    {
        primitive, string, named, sequence, array
    };

    Kind kind;
    std::string name;                       // registry name of a primitive or named type
    RegisterFunction register_type {nullptr};
    std::vector<TypeRef> element {};        // sequence or array element (one entry)
    std::vector<uint32_t> bounds {};        // array bounds, outermost first
    std::string exact {};                   // a collection's name that no other collection has

    static TypeRef primitive(
            std::string name)
    {
        return {Kind::primitive, std::move(name)};
    }

    static TypeRef string()
    {
        return {Kind::string, "anonymous_string_unbounded"};
    }

    static TypeRef named(
            std::string name,
            RegisterFunction fn)
    {
        return {Kind::named, std::move(name), fn};
    }

    static TypeRef sequence(
            TypeRef element)
    {
        TypeRef t {Kind::sequence, "anonymous_sequence_" + element.part(false) + "_unbounded"};
        t.exact = "anonymous_sequence_" + element.part(true) + "_unbounded";
        t.element.push_back(std::move(element));
        return t;
    }

    // One array type of all the bounds of a multi-dimensional IDL array,
    // as IDL means it: not an array of arrays.
    static TypeRef array(
            TypeRef element,
            std::vector<uint32_t> bounds)
    {
        TypeRef t {Kind::array, "anonymous_array_" + element.part(false)};
        t.exact = "anonymous_array_" + element.part(true) + "_";
        for (size_t i = 0; i < bounds.size(); ++i)
        {
            t.name += "_" + std::to_string(bounds[i]);
            t.exact += (i ? "x" : "") + std::to_string(bounds[i]);
        }
        t.element.push_back(std::move(element));
        t.bounds = std::move(bounds);
        return t;
    }

    // The element's part of an anonymous collection's name. The registry's
    // usual name reads :: as _, so that a::b_c and a_b::c, or a::X_2[3] and
    // a::X[2][3], share one; the exact part keeps the :: of every scope (one
    // even outside any module, so it is never a number's) and joins an
    // array's bounds by x.
    std::string part(
            bool exact_part) const
    {
        if (Kind::primitive == kind)
        {
            return name.substr(1);
        }
        if (exact_part)
        {
            if (!exact.empty())
            {
                return exact;
            }
            return Kind::named == kind && name.find("::") == std::string::npos ? "::" + name : name;
        }
        std::string out;
        for (size_t i = 0; i < name.size(); ++i)
        {
            if (name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':')
            {
                out += '_';
                ++i;
            }
            else
            {
                out += name[i];
            }
        }
        return out;
    }
};

struct MemberSpec
{
    const char* name;
    TypeRef type;
};

struct EnumLiteral
{
    const char* name;
    int32_t value;
};

namespace detail {

inline void already_registered(
        const Site& site,
        int line,
        const std::string& name)
{
    log_error(site, line, name + " already registered in TypeObjectRegistry for a different type.");
}

// The detail of a named type: its name, no annotations.
inline x::CompleteTypeDetail type_detail(
        const std::string& name)
{
    return x::TypeObjectUtils::build_complete_type_detail(
        eprosima::fastcdr::optional<x::AppliedBuiltinTypeAnnotations>(),
        eprosima::fastcdr::optional<x::AppliedAnnotationSeq>(), name);
}

inline bool resolve(
        const TypeRef& type,
        TypeIdentifierPair& pair,
        const Site& site,
        const std::string& unknown_message);

// An array's bounds as Fast DDS's small (SBoundSeq) or large (LBoundSeq) form.
template<class Seq>
inline Seq bound_seq(
        const std::vector<uint32_t>& bounds)
{
    Seq seq;
    for (uint32_t bound : bounds)
    {
        x::TypeObjectUtils::add_array_dimension(seq, static_cast<typename Seq::value_type>(bound));
    }
    return seq;
}

inline bool same_identifier(
        const x::TypeIdentifier& a,
        const x::TypeIdentifier& b);

inline bool same_element(
        const eprosima::fastcdr::external<x::TypeIdentifier>& a,
        const eprosima::fastcdr::external<x::TypeIdentifier>& b)
{
    return a && b && same_identifier(*a, *b);
}

// Whether two identifiers identify one type. Fast DDS's own comparison takes
// the element of a plain collection by its address.
inline bool same_identifier(
        const x::TypeIdentifier& a,
        const x::TypeIdentifier& b)
{
    if (a._d() != b._d())
    {
        return false;
    }
    switch (a._d())
    {
        case x::TI_PLAIN_SEQUENCE_SMALL:
            return a.seq_sdefn().header() == b.seq_sdefn().header() && a.seq_sdefn().bound() == b.seq_sdefn().bound()
                   && same_element(a.seq_sdefn().element_identifier(), b.seq_sdefn().element_identifier());
        case x::TI_PLAIN_SEQUENCE_LARGE:
            return a.seq_ldefn().header() == b.seq_ldefn().header() && a.seq_ldefn().bound() == b.seq_ldefn().bound()
                   && same_element(a.seq_ldefn().element_identifier(), b.seq_ldefn().element_identifier());
        case x::TI_PLAIN_ARRAY_SMALL:
            return a.array_sdefn().header() == b.array_sdefn().header()
                   && a.array_sdefn().array_bound_seq() == b.array_sdefn().array_bound_seq()
                   && same_element(a.array_sdefn().element_identifier(), b.array_sdefn().element_identifier());
        case x::TI_PLAIN_ARRAY_LARGE:
            return a.array_ldefn().header() == b.array_ldefn().header()
                   && a.array_ldefn().array_bound_seq() == b.array_ldefn().array_bound_seq()
                   && same_element(a.array_ldefn().element_identifier(), b.array_ldefn().element_identifier());
        default:
            // Numbers, strings and hashes of named types are plain values.
            return a == b;
    }
}

// Registers the plain collection identifier `id` under `name`.
inline eprosima::fastdds::dds::ReturnCode_t register_collection(
        const x::TypeIdentifier& id,
        const std::string& name,
        TypeIdentifierPair& pair)
{
    switch (id._d())
    {
        case x::TI_PLAIN_SEQUENCE_SMALL:
            return x::TypeObjectUtils::build_and_register_s_sequence_type_identifier(id.seq_sdefn(), name, pair);
        case x::TI_PLAIN_ARRAY_SMALL:
            return x::TypeObjectUtils::build_and_register_s_array_type_identifier(id.array_sdefn(), name, pair);
        default:
            return x::TypeObjectUtils::build_and_register_l_array_type_identifier(id.array_ldefn(), name, pair);
    }
}

// Builds and registers an anonymous sequence or array under its name.
inline bool resolve_collection(
        const TypeRef& type,
        TypeIdentifierPair& pair,
        const Site& site)
{
    const bool sequence = TypeRef::Kind::sequence == type.kind;
    const std::string what = sequence ? "Sequence" : "Array";
    const TypeRef::Kind element_kind = type.element.front().kind;
    // The name tells the element of numbers and strings only; any other
    // collection found under it is checked against this one.
    const bool name_tells = TypeRef::Kind::primitive == element_kind || TypeRef::Kind::string == element_kind;
    TypeIdentifierPair found;
    const bool registered = lookup(type.name, found);
    if (registered && name_tells)
    {
        pair = found;
        return true;
    }
    if (!resolve(type.element.front(), pair, site,
            what + " element TypeIdentifier unknown to TypeObjectRegistry."))
    {
        return false;
    }
    const x::TypeIdentifier* element = complete_identifier(pair);
    if (nullptr == element)
    {
        if (registered)
        {
            pair = found;
            return true;
        }
        log_error(site, __LINE__, what + " element TypeIdentifier inconsistent.");
        return false;
    }
    eprosima::fastcdr::external<x::TypeIdentifier> element_id {new x::TypeIdentifier(*element)};
    const x::EquivalenceKind equivalence =
            x::TK_NONE == pair.type_identifier2()._d() ? x::EK_BOTH : x::EK_COMPLETE;
    x::PlainCollectionHeader header = x::TypeObjectUtils::build_plain_collection_header(equivalence, 0);
    x::TypeIdentifier id;
    if (sequence)
    {
        id.seq_sdefn(x::TypeObjectUtils::build_plain_sequence_s_elem_defn(header, 0, element_id));
    }
    else if (std::all_of(type.bounds.begin(), type.bounds.end(), [](uint32_t bound)
            {
                return bound <= 255;
            }))
    {
        id.array_sdefn(x::TypeObjectUtils::build_plain_array_s_elem_defn(header,
                bound_seq<x::SBoundSeq>(type.bounds), element_id));
    }
    else
    {
        // A bound beyond 255 does not fit the small form's byte.
        id.array_ldefn(x::TypeObjectUtils::build_plain_array_l_elem_defn(header,
                bound_seq<x::LBoundSeq>(type.bounds), element_id));
    }
    const std::string* name = &type.name;
    if (registered)
    {
        const x::TypeIdentifier* theirs = complete_identifier(found);
        if (nullptr != theirs && same_identifier(*theirs, id))
        {
            pair = found;
            return true;
        }
        // Another collection's name: this one goes under a name of its own.
        name = &type.exact;
    }
    if (eprosima::fastdds::dds::RETCODE_BAD_PARAMETER == register_collection(id, *name, pair))
    {
        already_registered(site, __LINE__, *name);
    }
    return true;
}

// Fills `pair` with the identifiers of `type`; false ends the registration
// (its message is logged here).
inline bool resolve(
        const TypeRef& type,
        TypeIdentifierPair& pair,
        const Site& site,
        const std::string& unknown_message)
{
    switch (type.kind)
    {
        case TypeRef::Kind::primitive:
            if (!lookup(type.name, pair))
            {
                log_error(site, __LINE__, unknown_message);
                return false;
            }
            return true;
        case TypeRef::Kind::string:
            if (!lookup(type.name, pair))
            {
                x::StringSTypeDefn defn = x::TypeObjectUtils::build_string_s_type_defn(0);
                if (eprosima::fastdds::dds::RETCODE_BAD_PARAMETER ==
                        x::TypeObjectUtils::build_and_register_s_string_type_identifier(defn, type.name, pair))
                {
                    already_registered(site, __LINE__, type.name);
                }
            }
            return true;
        case TypeRef::Kind::named:
            if (!lookup(type.name, pair) && nullptr != type.register_type)
            {
                type.register_type(pair);
            }
            return true;
        case TypeRef::Kind::sequence:
        case TypeRef::Kind::array:
            return resolve_collection(type, pair, site);
    }
    return false;
}

// Registration proper; builders of Fast DDS may throw, the caller catches.
inline void register_struct(
        const std::string& name,
        const std::vector<MemberSpec>& members,
        TypeIdentifierPair& pair,
        const Site& site)
{
    if (lookup(name, pair))
    {
        return;
    }
    x::StructTypeFlag flags = x::TypeObjectUtils::build_struct_type_flag(
        x::ExtensibilityKind::APPENDABLE, false, false);
    x::CompleteTypeDetail detail = type_detail(name);
    x::CompleteStructHeader header = x::TypeObjectUtils::build_complete_struct_header(x::TypeIdentifier(), detail);
    x::CompleteStructMemberSeq member_seq;
    x::MemberId id {0};
    for (const MemberSpec& member : members)
    {
        TypeIdentifierPair member_pair;
        if (!resolve(member.type, member_pair, site,
                std::string(member.name) + " Structure member TypeIdentifier unknown to TypeObjectRegistry."))
        {
            return;
        }
        x::StructMemberFlag member_flags = x::TypeObjectUtils::build_struct_member_flag(
            eprosima::fastdds::dds::xtypes::TryConstructFailAction::DISCARD, false, false, false, false);
        const x::TypeIdentifier* member_id = complete_identifier(member_pair);
        if (nullptr == member_id)
        {
            log_error(site, __LINE__, std::string("Structure ") + member.name + " member TypeIdentifier inconsistent.");
            return;
        }
        x::CommonStructMember common = x::TypeObjectUtils::build_common_struct_member(id++, member_flags, *member_id);
        x::CompleteMemberDetail member_detail = x::TypeObjectUtils::build_complete_member_detail(member.name,
                eprosima::fastcdr::optional<x::AppliedBuiltinMemberAnnotations>(),
                eprosima::fastcdr::optional<x::AppliedAnnotationSeq>());
        x::TypeObjectUtils::add_complete_struct_member(member_seq,
                x::TypeObjectUtils::build_complete_struct_member(common, member_detail));
    }
    x::CompleteStructType struct_type = x::TypeObjectUtils::build_complete_struct_type(flags, header, member_seq);
    if (eprosima::fastdds::dds::RETCODE_BAD_PARAMETER ==
            x::TypeObjectUtils::build_and_register_struct_type_object(struct_type, name, pair))
    {
        already_registered(site, __LINE__, name);
    }
}

inline void register_alias(
        const std::string& name,
        const TypeRef& array,
        TypeIdentifierPair& pair,
        const Site& site)
{
    if (lookup(name, pair))
    {
        return;
    }
    x::CompleteTypeDetail detail = type_detail(name);
    x::CompleteAliasHeader header = x::TypeObjectUtils::build_complete_alias_header(detail);
    if (!resolve_collection(array, pair, site))
    {
        return;
    }
    const x::TypeIdentifier* related = complete_identifier(pair);
    if (nullptr == related)
    {
        log_error(site, __LINE__, name + " related TypeIdentifier inconsistent.");
        return;
    }
    x::CommonAliasBody common = x::TypeObjectUtils::build_common_alias_body(0, *related);
    x::CompleteAliasBody body = x::TypeObjectUtils::build_complete_alias_body(common,
            eprosima::fastcdr::optional<x::AppliedBuiltinMemberAnnotations>(),
            eprosima::fastcdr::optional<x::AppliedAnnotationSeq>());
    x::CompleteAliasType alias_type = x::TypeObjectUtils::build_complete_alias_type(0, header, body);
    if (eprosima::fastdds::dds::RETCODE_BAD_PARAMETER ==
            x::TypeObjectUtils::build_and_register_alias_type_object(alias_type, name, pair))
    {
        already_registered(site, __LINE__, name);
    }
}

inline void register_enum(
        const std::string& name,
        const std::vector<EnumLiteral>& literals,
        TypeIdentifierPair& pair,
        const Site& site)
{
    if (lookup(name, pair))
    {
        return;
    }
    x::CompleteEnumeratedHeader header = x::TypeObjectUtils::build_complete_enumerated_header(
        x::TypeObjectUtils::build_common_enumerated_header(32), type_detail(name));
    x::CompleteEnumeratedLiteralSeq literal_seq;
    for (const EnumLiteral& literal : literals)
    {
        // No literal carries the default flag: without one the first literal
        // is the default, and Fast DDS's dynamic types refuse the flag.
        x::CommonEnumeratedLiteral common = x::TypeObjectUtils::build_common_enumerated_literal(literal.value,
                        x::TypeObjectUtils::build_enumerated_literal_flag(false));
        x::CompleteMemberDetail detail = x::TypeObjectUtils::build_complete_member_detail(literal.name,
                        eprosima::fastcdr::optional<x::AppliedBuiltinMemberAnnotations>(),
                        eprosima::fastcdr::optional<x::AppliedAnnotationSeq>());
        x::TypeObjectUtils::add_complete_enumerated_literal(literal_seq,
                x::TypeObjectUtils::build_complete_enumerated_literal(common, detail));
    }
    x::CompleteEnumeratedType enum_type = x::TypeObjectUtils::build_complete_enumerated_type(0, header, literal_seq);
    if (eprosima::fastdds::dds::RETCODE_BAD_PARAMETER ==
            x::TypeObjectUtils::build_and_register_enumerated_type_object(enum_type, name, pair))
    {
        already_registered(site, __LINE__, name);
    }
}

// Runs one registration so that nothing is thrown to the caller: a builder of
// Fast DDS that throws is logged and leaves the pair empty.
template<class Register>
inline void guarded(
        const std::string& name,
        TypeIdentifierPair& pair,
        const Site& site,
        Register&& register_type)
{
    try
    {
        register_type();
    }
    catch (const std::exception& e)
    {
        log_error(site, __LINE__, name + " could not be registered: " + e.what());
        pair = TypeIdentifierPair();
        return;
    }
    // A repeated registration may answer with an empty pair: read it back.
    if (nullptr == complete_identifier(pair))
    {
        lookup(name, pair);
    }
}

} // namespace detail

// Makes sure the registry holds `name` as an appendable structure with these
// members, and leaves its identifiers in `pair`. Failures are logged, never thrown.
inline void register_struct(
        const std::string& name,
        const std::vector<MemberSpec>& members,
        TypeIdentifierPair& pair,
        const Site& site)
{
    detail::guarded(name, pair, site, [&]
            {
                detail::register_struct(name, members, pair, site);
            });
}

// Makes sure the registry holds `name` as an alias of the anonymous array
// `array`, and leaves its identifiers in `pair`. Failures are logged, never thrown.
inline void register_alias(
        const std::string& name,
        const TypeRef& array,
        TypeIdentifierPair& pair,
        const Site& site)
{
    detail::guarded(name, pair, site, [&]
            {
                detail::register_alias(name, array, pair, site);
            });
}

// Makes sure the registry holds `name` as an enumeration over 32 bits with
// these literals, and leaves its identifiers in `pair`. Failures are logged,
// never thrown.
inline void register_enum(
        const std::string& name,
        const std::vector<EnumLiteral>& literals,
        TypeIdentifierPair& pair,
        const Site& site)
{
    detail::guarded(name, pair, site, [&]
            {
                detail::register_enum(name, literals, pair, site);
            });
}

} // namespace xtypes
} // namespace zandrel_dds_msgs
