# zandrel_python_module(<module> FOLDER <folder> IDL <families.idl>...
#                       LINKS <type-support libraries>... [NO_INSTALL])
#
# Generates the module's binding interface from the IDL of its families and
# of the families they include (each after those it includes: the order of
# their blocks), runs SWIG 4.0.2 on it and builds _<module>.so with its proxy
# module <module>.py. LINKS gives the order of the libraries in the module's
# dynamic section; it must name the library of every family bound.

set(ZANDREL_BINDING_COMMON ${PROJECT_SOURCE_DIR}/bindings/common)
file(GLOB ZANDREL_BINDING_COMMON_FILES ${ZANDREL_BINDING_COMMON}/*.i)
# The Fast CDR configuration header whose constants every module exports.
find_path(ZANDREL_FASTCDR_CONFIG_DIR fastcdr/config.h
  HINTS ${CMAKE_LIBRARY_ARCHITECTURE_INCLUDE_DIRS} /usr/include/${CMAKE_LIBRARY_ARCHITECTURE} REQUIRED)

# A module exports its PyInit_ function and nothing else. Every other symbol
# stays in the module: the dynamic loader would otherwise make one object of
# each same-named symbol of all the modules of the process (SWIG's runtime
# templates' statics among them, GNU-unique objects), whichever module defined
# it, and SWIG modules of other packages define the same names for their own
# layouts.
set(ZANDREL_MODULE_EXPORTS ${CMAKE_CURRENT_LIST_DIR}/python_module.map)
function(zandrel_module_exports_init_only target)
  target_compile_options(${target} PRIVATE -fvisibility=hidden -fvisibility-inlines-hidden -fno-gnu-unique)
  target_link_options(${target} PRIVATE -Wl,--version-script=${ZANDREL_MODULE_EXPORTS} -Wl,--exclude-libs,ALL)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${ZANDREL_MODULE_EXPORTS})
endfunction()

function(zandrel_python_module module)
  cmake_parse_arguments(ARG "NO_INSTALL" "FOLDER" "IDL;LINKS" ${ARGN})
  set(out ${ZANDREL_GENERATED_DIR}/${ARG_FOLDER}/build)
  set(interface ${out}/${module}.i)
  set(wrapper ${out}/${module}_wrap.cxx)
  set(proxy ${out}/${module}.py)
  zandrel_idl_with_included(idl_depends ${ARG_IDL})
  zandrel_family_libraries(needed ${idl_depends})
  list(REMOVE_ITEM needed ${ARG_LINKS})
  if(needed)
    message(FATAL_ERROR "${module} binds families whose libraries it does not link: ${needed}")
  endif()
  add_custom_command(OUTPUT ${interface}
    COMMAND ${Python3_EXECUTABLE} ${ZANDREL_CODEGEN} module ${module} ${interface} ${ARG_IDL}
    DEPENDS ${idl_depends} ${ZANDREL_CODEGEN_DEPENDS}
    COMMENT "Generating the binding interface of ${module}"
    VERBATIM)
  add_custom_command(OUTPUT ${wrapper} ${proxy}
    COMMAND ${SWIG_EXECUTABLE} -c++ -python -DSWIGWORDSIZE64
            -I${ZANDREL_BINDING_COMMON} -I${ZANDREL_FASTCDR_CONFIG_DIR}
            -outdir ${out} -o ${wrapper} ${interface}
    DEPENDS ${interface} ${ZANDREL_BINDING_COMMON_FILES}
    COMMENT "Running SWIG on ${module}"
    VERBATIM)

  Python3_add_library(_${module} MODULE ${wrapper})
  target_link_libraries(_${module} PRIVATE ${ARG_LINKS} fastdds)
  zandrel_module_exports_init_only(_${module})
  # Every call from Python runs through a few small wrappers and the layer's
  # look-ups: on a line of their own they keep one speed from build to build,
  # which would otherwise move by several per cent with where the linker
  # happens to put them.
  target_compile_options(_${module} PRIVATE -falign-functions=64)
  # The wrapper is SWIG's; keep its warnings out of ours.
  set_source_files_properties(${wrapper} PROPERTIES COMPILE_OPTIONS "-w")
  set_target_properties(_${module} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY $<1:${ZANDREL_STAGE_PYTHON_DIR}>
    BUILD_RPATH "\$ORIGIN/../../../${ZANDREL_INSTALL_LIB_DIR};\$ORIGIN/../../../fastdds"
    INSTALL_RPATH "\$ORIGIN/../../../${ZANDREL_INSTALL_LIB_DIR};\$ORIGIN/../../../fastdds"
    # Every library the module links is found along its run path.
    BUILD_WITH_INSTALL_RPATH ON)
  target_link_options(_${module} PRIVATE -Wl,--disable-new-dtags -Wl,-soname,_${module}.so)
  add_custom_command(TARGET _${module} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${proxy} ${ZANDREL_STAGE_PYTHON_DIR}/${module}.py)
  if(NOT ARG_NO_INSTALL)
    install(TARGETS _${module} LIBRARY DESTINATION ${ZANDREL_INSTALL_PYTHON_DIR})
    install(FILES ${proxy} DESTINATION ${ZANDREL_INSTALL_PYTHON_DIR})
  endif()
endfunction()
