# Builds one installer per manifest of a folder with makesetup:
#   cmake -DMAKESETUP=... -DSTUB=setup.exe -DMANIFESTS=folder -DOUT=folder
#         [-DEXTRA=file;file] -P build_installers.cmake
# The manifests and their sources are copied into OUT/sources first, with the
# EXTRA files (programs built by the test tree) beside them.
if(NOT EXISTS "${MAKESETUP}")
  message(FATAL_ERROR "makesetup not found at ${MAKESETUP}: build the native tree first")
endif()
set(sources "${OUT}/sources")
file(REMOVE_RECURSE "${sources}")
file(COPY "${MANIFESTS}/" DESTINATION "${sources}")
foreach(extra ${EXTRA})
  file(COPY "${extra}" DESTINATION "${sources}")
endforeach()
file(GLOB manifests "${sources}/*.toml")
foreach(manifest ${manifests})
  get_filename_component(name ${manifest} NAME_WE)
  execute_process(COMMAND "${MAKESETUP}" build "${manifest}" -o "${OUT}/${name}.exe" --stub "${STUB}"
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "makesetup build ${manifest} failed")
  endif()
endforeach()
