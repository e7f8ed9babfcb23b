# Writes OUT, a C++ file holding the bytes of each of FILES (in DIR) as StockPictures(),
# so the program carries its stock pictures and the first run can put them in place.
set(arrays "")
set(rows "")
set(n 0)
foreach(file ${FILES})
  file(READ ${DIR}/${file} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){24})" "\\1\n    " bytes "${bytes}")
  string(APPEND arrays "const uint8_t kPicture${n}[] = {\n    ${bytes}\n};\n")
  string(APPEND rows "      {\"${file}\", kPicture${n}},\n")
  math(EXPR n "${n} + 1")
endforeach()
file(WRITE ${OUT}.tmp "// Generated from resources/pictures by embed.cmake: do not edit.
#include \"shell/pictures.h\"

namespace shell {

namespace {
${arrays}}  // namespace

std::span<const StockPicture> StockPictures() {
  static const StockPicture pictures[] = {
${rows}  };
  return pictures;
}

}  // namespace shell
")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
