set(work ${BUILD}/e2e/installed)
file(REMOVE_RECURSE ${work})
if(SANITIZERS)
  set(flags -fsanitize=${SANITIZERS})
endif()

function(run)
  execute_process(COMMAND ${ARGN} COMMAND_ERROR_IS_FATAL ANY)
endfunction()
run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${work}/prefix)
run(${CMAKE_COMMAND} -G Ninja -S ${CMAKE_CURRENT_LIST_DIR} -B ${work}/build -DCMAKE_PREFIX_PATH=${work}/prefix
    -DCMAKE_CXX_FLAGS=${flags})
run(${CMAKE_COMMAND} --build ${work}/build)
run(${work}/build/smallest-host)

# The Java binding lies beside the library.
foreach(file libcorvanta-jni.so corvanta.jar)
  if(NOT EXISTS ${work}/prefix/lib/${file})
    message(FATAL_ERROR "The package has no lib/${file}.")
  endif()
endforeach()
