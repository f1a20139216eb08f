# Build trees come in pairs side by side: build/native and build/win, or
# build/NAME-native and build/NAME-win. Each tree finds what the other one
# builds (makesetup and the default skin for the Windows tests, setup.exe as
# makesetup's default stub) through this one rule.

# Sets result to the folder of the tree of the given kind ("native" or "win")
# beside the current one. A tree whose name does not end in the other kind's
# name pairs with the plain build/native or build/win.
function(tree_beside result kind)
  if(kind STREQUAL "native")
    set(other win)
  elseif(kind STREQUAL "win")
    set(other native)
  else()
    message(FATAL_ERROR "tree_beside: kind must be native or win, not ${kind}")
  endif()
  get_filename_component(name ${CMAKE_BINARY_DIR} NAME)
  get_filename_component(folder ${CMAKE_BINARY_DIR} DIRECTORY)
  if(name MATCHES "${other}$")
    string(REGEX REPLACE "${other}$" "${kind}" name ${name})
  else()
    set(name ${kind})
  endif()
  set(${result} ${folder}/${name} PARENT_SCOPE)
endfunction()
