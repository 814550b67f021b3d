// Run at build time: writes the header that names the file extensions the module library
// plays, so that the loader can list those files without linking the library itself.

#include <libopenmpt/libopenmpt.hpp>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: module_extensions_generator HEADER\n";
        return 2;
    }
    std::vector<std::string> extensions = openmpt::get_supported_extensions();
    for (std::string& extension : extensions)
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::sort(extensions.begin(), extensions.end());
    extensions.erase(std::unique(extensions.begin(), extensions.end()), extensions.end());
    std::ofstream out(argv[1]);
    out << "#pragma once\n"
           "// Written at build time from the module library's own list; not to be edited.\n\n"
           "#include <array>\n#include <string_view>\n\n"
           "namespace listing {\n\n"
           "// The extensions of the files the player plays, in lower case, sorted.\n"
           "inline constexpr std::array<std::string_view, "
        << extensions.size() << "> playableExtensions{\n";
    for (const std::string& extension : extensions)
        out << "    \"" << extension << "\",\n";
    out << "};\n\n} // namespace listing\n";
    out.close();
    return out ? 0 : 1;
}
