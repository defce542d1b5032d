# The functions the include checks of the build share; ROOT is the source folder.

# Every line of a file in folder that matches pattern fails the build with the reason why.
function(refuse folder pattern why)
  file(GLOB_RECURSE files ${ROOT}/${folder}/*)
  foreach(f ${files})
    file(STRINGS ${f} hits REGEX "${pattern}")
    if(hits)
      message(FATAL_ERROR "${f}: ${hits}: ${why}")
    endif()
  endforeach()
endfunction()

# Every quoted include of a file in folder must start with one of allowed.
function(allow_includes folder allowed why)
  file(GLOB_RECURSE files ${ROOT}/${folder}/*)
  foreach(f ${files})
    file(STRINGS ${f} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
      if(NOT header MATCHES "^(${allowed})")
        message(FATAL_ERROR "${f} includes ${header}; ${why}")
      endif()
    endforeach()
  endforeach()
endfunction()
