# zandrel_type_support(<library> IDL <file.idl> [LINKS <libraries>...])
#
# Generates the message classes, CDR functions, support classes and type-object
# registration of one IDL family and builds them into lib<library>.so.
# Also defines zandrel::<Family>_messages, the header-only message classes.

set(ZANDREL_CODEGEN ${PROJECT_SOURCE_DIR}/codegen/generate.py)
file(GLOB ZANDREL_CODEGEN_DEPENDS ${PROJECT_SOURCE_DIR}/codegen/*.py ${PROJECT_SOURCE_DIR}/codegen/templates/*)

function(zandrel_family_idl_depends idl out_var)
  # An IDL depends on the IDL files it includes, transitively.
  set(result ${idl})
  file(STRINGS ${idl} includes REGEX "^#include \"")
  get_filename_component(dir ${idl} DIRECTORY)
  foreach(line ${includes})
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" inc "${line}")
    zandrel_family_idl_depends(${dir}/${inc} more)
    list(APPEND result ${more})
  endforeach()
  set(${out_var} ${result} PARENT_SCOPE)
endfunction()

function(zandrel_type_support library)
  cmake_parse_arguments(ARG "" "IDL" "LINKS" ${ARGN})
  get_filename_component(family ${ARG_IDL} NAME_WE)
  set(out ${ZANDREL_GENERATED_DIR}/types/zandrel_dds_msgs/${family})
  set(generated
    ${out}/${family}.hpp
    ${out}/${family}CdrAux.hpp ${out}/${family}CdrAux.cxx
    ${out}/${family}PubSubTypes.hpp ${out}/${family}PubSubTypes.cxx
    ${out}/${family}TypeObjectSupport.hpp ${out}/${family}TypeObjectSupport.cxx)
  zandrel_family_idl_depends(${ARG_IDL} idl_depends)
  add_custom_command(OUTPUT ${generated}
    COMMAND ${Python3_EXECUTABLE} ${ZANDREL_CODEGEN} types ${ARG_IDL} ${ZANDREL_GENERATED_DIR}/types
    DEPENDS ${idl_depends} ${ZANDREL_CODEGEN_DEPENDS}
    COMMENT "Generating the ${family} type support"
    VERBATIM)

  add_library(${family}_messages INTERFACE)
  add_library(zandrel::${family}_messages ALIAS ${family}_messages)
  target_include_directories(${family}_messages INTERFACE
    $<BUILD_INTERFACE:${ZANDREL_GENERATED_DIR}/types>
    $<INSTALL_INTERFACE:${ZANDREL_INSTALL_INCLUDE_DIR}>)
  add_custom_target(${family}_generated DEPENDS ${generated})
  add_dependencies(${family}_messages ${family}_generated)

  add_library(${library} SHARED
    ${out}/${family}CdrAux.cxx ${out}/${family}PubSubTypes.cxx ${out}/${family}TypeObjectSupport.cxx)
  add_library(zandrel::${library} ALIAS ${library})
  target_link_libraries(${library} PUBLIC ${family}_messages zandrel_runtime fastdds fastcdr ${ARG_LINKS})
  set_target_properties(${library} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${ZANDREL_STAGE_LIB_DIR}
    BUILD_RPATH "\$ORIGIN;\$ORIGIN/../fastdds"
    INSTALL_RPATH "\$ORIGIN;\$ORIGIN/../fastdds")
  install(TARGETS ${library} ${family}_messages EXPORT zandrel_dds_msgs_targets
    LIBRARY DESTINATION ${ZANDREL_INSTALL_LIB_DIR})
  install(DIRECTORY ${out} DESTINATION ${ZANDREL_INSTALL_INCLUDE_DIR}/zandrel_dds_msgs
    FILES_MATCHING PATTERN "*.hpp")
  set_property(GLOBAL APPEND PROPERTY ZANDREL_FAMILY_IDL_${family} ${ARG_IDL})
endfunction()
