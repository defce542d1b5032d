# The functions the include checks of the build share; ROOT is the source folder.

# Every line of the files that matches pattern fails the build with the reason why.
function(refuse_in_files files pattern why)
  foreach(f ${files})
    file(STRINGS ${f} hits REGEX "${pattern}")
    if(hits)
      message(FATAL_ERROR "${f}: ${hits}: ${why}")
    endif()
  endforeach()
endfunction()

# The same for every file in folder.
function(refuse folder pattern why)
  file(GLOB_RECURSE files ${ROOT}/${folder}/*)
  refuse_in_files("${files}" "${pattern}" "${why}")
endfunction()

# Every quoted include of a file in folder must start with one of allowed. The files named after
# EXCEPT (relative to folder) are not checked.
#   allow_includes(folder allowed why [EXCEPT file ...])
function(allow_includes folder allowed why)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "" "EXCEPT")
  file(GLOB_RECURSE files RELATIVE ${ROOT}/${folder} ${ROOT}/${folder}/*)
  foreach(name ${files})
    list(FIND arg_EXCEPT ${name} excepted)
    if(excepted GREATER -1)
      continue()
    endif()
    set(f ${ROOT}/${folder}/${name})
    file(STRINGS ${f} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
      if(NOT header MATCHES "^(${allowed})")
        message(FATAL_ERROR "${f} includes ${header}; ${why}")
      endif()
    endforeach()
  endforeach()
endfunction()
