# Builds one installer per manifest of this folder with makesetup:
#   cmake -DMAKESETUP=... -DSTUB=setup.exe -DOUT=folder -P build_packages.cmake
if(NOT EXISTS "${MAKESETUP}")
  message(FATAL_ERROR "makesetup not found at ${MAKESETUP}: build the native tree first")
endif()
file(MAKE_DIRECTORY "${OUT}")
file(GLOB manifests "${CMAKE_CURRENT_LIST_DIR}/*.toml")
foreach(manifest ${manifests})
  get_filename_component(name ${manifest} NAME_WE)
  execute_process(COMMAND "${MAKESETUP}" build "${manifest}" -o "${OUT}/${name}.exe" --stub "${STUB}"
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "makesetup build ${manifest} failed")
  endif()
endforeach()
