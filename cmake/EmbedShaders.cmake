# Writes OUTPUT, a C++ file that holds the text of each file named in LIST under its path below FOLDER.

file(READ ${LIST} paths)
set(entries "")
foreach(path IN LISTS paths)
  string(STRIP ${path} path)
  file(READ ${path} text)
  file(RELATIVE_PATH name ${FOLDER} ${path})
  string(APPEND entries "{\"${name}\", R\"embedded(${text})embedded\"sv},\n")
endforeach()

file(WRITE ${OUTPUT} "#include \"engine/graphics/gl/ShaderFile.h\"

std::span<const engine::gl::SourceFile> engine::gl::EmbeddedShaderFiles() {
using namespace std::string_view_literals;
static constexpr SourceFile kFiles[] = {
${entries}};
return kFiles;
}
")
