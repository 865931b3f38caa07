// yov-bench-expat: one pass of expat with empty handlers over XML files, read in chunks: the
// least any expat-based sheet reader pays for the parts it parses.

#include <expat.h>

#include <cstdio>
#include <iostream>
#include <vector>

namespace {

// These do nothing, but registering them makes expat deliver element names, attributes and text.
void on_start(void*, const XML_Char*, const XML_Char**) {}
void on_end(void*, const XML_Char*) {}
void on_text(void*, const XML_Char*, int) {}

bool parse_file(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        std::cerr << "cannot open " << path << "\n";
        return false;
    }
    // The null encoding leaves expat to work out the encoding from the document itself.
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetElementHandler(parser, on_start, on_end);
    XML_SetCharacterDataHandler(parser, on_text);
    std::vector<char> chunk(1 << 16);
    bool ok = true;
    for (;;) {
        const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), file);
        // A short read, down to zero bytes, ends the input. A file of exactly 65536 bytes
        // therefore takes a second, empty call, whose final flag lets expat report a document that
        // stops too early.
        const bool last = got < chunk.size();
        if (XML_Parse(parser, chunk.data(), static_cast<int>(got), last) != XML_STATUS_OK) {
            std::cerr << path << ": " << XML_ErrorString(XML_GetErrorCode(parser)) << "\n";
            ok = false;
            break;
        }
        if (last)
            break;
    }
    XML_ParserFree(parser);
    std::fclose(file);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: yov-bench-expat FILE.xml...\n";
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        // The first file that fails ends the run.
        if (!parse_file(argv[i]))
            return 1;
    }
    return 0;
}
