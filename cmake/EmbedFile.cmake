# embed_file(INPUT OUTPUT SYMBOL): writes OUTPUT, a C++ source that defines
#   extern const unsigned char SYMBOL[];  extern const std::size_t SYMBOL_size;
# holding INPUT's bytes. It is written again only when INPUT's contents change, so a configure run
# that finds the same file rebuilds nothing.
function(embed_file input output symbol)
  file(SHA256 ${input} hash)
  if(EXISTS ${output}.sha256)
    file(READ ${output}.sha256 written_hash)
    if(written_hash STREQUAL hash AND EXISTS ${output})
      return()
    endif()
  endif()
  file(READ ${input} bytes HEX)
  file(SIZE ${input} size)
  # Sixteen bytes to a line: "0xAB," each.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
  string(REGEX REPLACE "((0x..,){16})" "\\1\n" bytes "${bytes}")
  file(WRITE ${output} "// Generated from ${input} by cmake/EmbedFile.cmake; do not edit.\n"
    "#include <cstddef>\n"
    "extern const unsigned char ${symbol}[];\n"
    "extern const std::size_t ${symbol}_size;\n"
    "const unsigned char ${symbol}[] = {\n${bytes}\n};\n"
    "const std::size_t ${symbol}_size = ${size};\n")
  file(WRITE ${output}.sha256 "${hash}")
endfunction()
