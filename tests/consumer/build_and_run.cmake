# Configures, builds and runs the consumer against an installed prefix, and
# checks that every family's IDL is installed as it is in the source tree.
file(GLOB families RELATIVE ${IDL} ${IDL}/*.idl)
if(NOT families)
  message(FATAL_ERROR "no IDL in ${IDL}")
endif()
foreach(family ${families})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${IDL}/${family} ${INSTALLED_IDL}/${family}
    RESULT_VARIABLE rc)
  if(rc)
    message(FATAL_ERROR "${family} is not installed in ${INSTALLED_IDL}")
  endif()
endforeach()

file(REMOVE_RECURSE ${BINARY})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -DCMAKE_PREFIX_PATH=${PREFIX}
  RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "configuring the consumer failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "building the consumer failed")
endif()
execute_process(COMMAND ${BINARY}/consumer RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "the consumer failed: ${rc}")
endif()
