# Run by arvale_embed_reports at build time: writes OUTPUT, a C++ source holding the TEMPLATES (a list
# of .rpt files) as byte arrays and registering each under its base name. Bytes rather than a string
# literal, so no template text can break the generated code.
string(REPLACE "|" ";" TEMPLATES "${TEMPLATES}")
set(code "// Generated from report templates; edit the .rpt files instead.\n#include \"shell/report/report.h\"\n\n")
string(APPEND code "extern \"C\" { int ${MARKER} = 0; }\n\nnamespace {\n")
set(registrations "")
set(index 0)
foreach(file IN LISTS TEMPLATES)
  get_filename_component(name "${file}" NAME_WE)
  file(READ "${file}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(REGEX REPLACE "(([^,]*,){16})" "\\1\n  " bytes "${bytes}")
  string(APPEND code "// ${file}\nconst char kTemplate${index}[] = {\n  ${bytes}'\\0'};\n")
  string(APPEND registrations
    "[[maybe_unused]] const bool kRegistered${index} = arvale::report::RegisterTemplate(\"${name}\", std::string_view(kTemplate${index}, ${size}));\n")
  math(EXPR index "${index} + 1")
endforeach()
string(APPEND code "\n${registrations}}  // namespace\n")
file(WRITE "${OUTPUT}" "${code}")
