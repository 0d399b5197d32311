# zandrel_type_support(<library> IDL <file.idl> [NO_INSTALL])
#
# Generates the message classes, CDR functions, support classes and type-object
# registration of one IDL family and builds them into lib<library>.so, linked
# to the libraries of the families it includes (defined before it).
# Also defines zandrel::<Family>_messages, the header-only message classes.
# NO_INSTALL: a family for the tests only, neither installed nor among every
# family (the fuzzer's).

# Run by ${Python3_EXECUTABLE} ${ZANDREL_CODEGEN}; -B: its imports leave no bytecode in the source tree.
set(ZANDREL_CODEGEN -B ${PROJECT_SOURCE_DIR}/codegen/generate.py)
file(GLOB ZANDREL_CODEGEN_DEPENDS ${PROJECT_SOURCE_DIR}/codegen/*.py ${PROJECT_SOURCE_DIR}/codegen/templates/*)

function(zandrel_idl_with_included out_var)
  # The given IDL files and those they include, transitively, each after the
  # files it includes, as the generator reads them. CMake configures again
  # when one of them changes.
  execute_process(COMMAND ${Python3_EXECUTABLE} ${ZANDREL_CODEGEN} includes ${ARGN}
    OUTPUT_VARIABLE files OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "Cannot read the includes of ${ARGN}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${files} ${PROJECT_SOURCE_DIR}/codegen/include_graph.py ${PROJECT_SOURCE_DIR}/codegen/idl_model.py)
  set(${out_var} ${files} PARENT_SCOPE)
endfunction()

function(zandrel_family_libraries out_var)
  # The type-support library of each family of the given IDL files.
  set(result)
  foreach(idl ${ARGN})
    get_filename_component(family ${idl} NAME_WE)
    get_property(library GLOBAL PROPERTY ZANDREL_FAMILY_LIBRARY_${family})
    if(NOT library)
      message(FATAL_ERROR "No type-support library of ${family} yet: call zandrel_type_support for it first")
    endif()
    list(APPEND result ${library})
  endforeach()
  set(${out_var} ${result} PARENT_SCOPE)
endfunction()

function(zandrel_type_support library)
  cmake_parse_arguments(ARG "NO_INSTALL" "IDL" "" ${ARGN})
  get_filename_component(family ${ARG_IDL} NAME_WE)
  zandrel_idl_with_included(idl_depends ${ARG_IDL})
  list(POP_BACK idl_depends)             # the family's own IDL comes last
  zandrel_family_libraries(links ${idl_depends})
  set_property(GLOBAL PROPERTY ZANDREL_FAMILY_LIBRARY_${family} ${library})
  set(out ${ZANDREL_GENERATED_DIR}/types/zandrel_dds_msgs/${family})
  set(generated
    ${out}/${family}.hpp
    ${out}/${family}CdrAux.hpp ${out}/${family}CdrAux.cxx ${out}/${family}CdrDirect.hpp
    ${out}/${family}PubSubTypes.hpp ${out}/${family}PubSubTypes.cxx
    ${out}/${family}TypeObjectSupport.hpp ${out}/${family}TypeObjectSupport.cxx)
  add_custom_command(OUTPUT ${generated}
    COMMAND ${Python3_EXECUTABLE} ${ZANDREL_CODEGEN} types ${ARG_IDL} ${ZANDREL_GENERATED_DIR}/types
    DEPENDS ${ARG_IDL} ${idl_depends} ${ZANDREL_CODEGEN_DEPENDS}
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
  target_link_libraries(${library} PUBLIC ${family}_messages zandrel_runtime fastdds fastcdr ${links})
  set_target_properties(${library} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${ZANDREL_STAGE_LIB_DIR}
    BUILD_RPATH "\$ORIGIN;\$ORIGIN/../fastdds"
    INSTALL_RPATH "\$ORIGIN;\$ORIGIN/../fastdds")
  set_property(GLOBAL APPEND PROPERTY ZANDREL_FAMILY_IDL_${family} ${ARG_IDL})
  if(ARG_NO_INSTALL)
    return()
  endif()
  install(TARGETS ${library} ${family}_messages EXPORT zandrel_dds_msgs_targets
    LIBRARY DESTINATION ${ZANDREL_INSTALL_LIB_DIR})
  install(DIRECTORY ${out} DESTINATION ${ZANDREL_INSTALL_INCLUDE_DIR}/zandrel_dds_msgs
    FILES_MATCHING PATTERN "*.hpp")
  # Every family, for the programs that take all of them.
  set_property(GLOBAL APPEND PROPERTY ZANDREL_TYPE_SUPPORT_IDLS ${ARG_IDL})
endfunction()
