# cmake -DLIST=<name TAB path lines> -DOUT=<file.cpp> -P EmbedResources.cmake
# Writes the resource table read by platform/sys/Resources.cpp.
file(STRINGS "${LIST}" entries)
set(arrays "")
set(table "")
set(index 0)
foreach(entry IN LISTS entries)
  string(FIND "${entry}" "\t" tab)
  string(SUBSTRING "${entry}" 0 ${tab} name)
  math(EXPR start "${tab} + 1")
  string(SUBSTRING "${entry}" ${start} -1 path)
  file(READ "${path}" hex HEX)
  string(LENGTH "${hex}" hexlen)
  math(EXPR size "${hexlen} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # 80 bytes per line keeps the generated file readable by editors.
  string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){80})" "\\1\n" bytes "${bytes}")
  # A trailing 0 keeps empty files legal as arrays; it is not counted.
  string(APPEND arrays "static const unsigned char kData${index}[] = {\n${bytes}0x00};\n")
  string(APPEND table "    {\"${name}\", reinterpret_cast<const char*>(kData${index}), ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()
if(index EQUAL 0)
  set(table "    {nullptr, nullptr, 0},\n")
endif()
file(WRITE "${OUT}.tmp"
"// Generated from resources/ by platform/sys/EmbedResources.cmake; do not edit.
#include <cstddef>
#include \"platform/sys/Resources.h\"

namespace {
${arrays}}

namespace sys::detail {
const TEmbeddedResource kEmbeddedResources[] = {
${table}};
const std::size_t kEmbeddedResourceCount = ${index};
} // namespace sys::detail
")
file(RENAME "${OUT}.tmp" "${OUT}")
