/*
 * Reads the shared-string part as a stream of XML events and builds the table that cells later
 * refer to by index. The handler gathers the text of one item in current_, across however many
 * runs and text events it arrives in, and at the item's end decodes it, tests it against the
 * limits and adds it to the table. Flags for the open item and text element, and a depth for
 * phonetic runs, decide which character data counts.
 */
#include "shared_strings.h"

#include "string_escapes.h"
#include "workbook/error.h"
#include "xml_namespaces.h"
#include "xml_stream.h"
#include "zip_package.h"

namespace yov {

namespace {

class SharedStringsHandler : public XmlHandler {
  public:
    SharedStringsHandler(SharedStrings& out, const ReaderLimits& limits, const Progress& progress)
        : out_(out), limits_(limits), progress_(progress) {}

    void on_start(const XmlName& name, const char**) override {
        if (!is_spreadsheet_namespace(name.ns))
            return;
        if (name.local == "si") {
            in_item_ = true;
            // One buffer serves all items, so the text of the item before must go first.
            current_.clear();
        } else if (name.local == "rPh") {
            ++phonetic_depth_;
        } else if (name.local == "t" && in_item_ && phonetic_depth_ == 0) {
            in_text_ = true;
        }
    }

    void on_end(const XmlName& name) override {
        if (!is_spreadsheet_namespace(name.ns))
            return;
        if (name.local == "t") {
            in_text_ = false;
        } else if (name.local == "rPh") {
            --phonetic_depth_;
        } else if (name.local == "si" && in_item_) {
            in_item_ = false;
            // Tested before adding, so a limit of 3 admits three strings and the fourth throws.
            if (out_.size() >= limits_.shared_strings) {
                throw Error("The workbook has too many shared strings (more than " +
                            std::to_string(limits_.shared_strings) + ")");
            }
            // Decoding waits for the whole item, because an escape may be split between two text
            // events.
            decode_escapes(current_);
            // It is the decoded text that is stored, so this sum uses its size; on_text bounds the
            // raw text while it is still growing.
            if (out_.bytes() + current_.size() > limits_.text_bytes) {
                throw Error("The workbook's shared strings hold too much text (more than " +
                            std::to_string(limits_.text_bytes) + " bytes)");
            }
            // An item without text is added too, as an empty string: skipping it would shift the
            // index of those after it.
            out_.add(current_);
            if (out_.size() % kStringsPerStopCheck == 0)
                check_stop(progress_);
        }
    }

    void on_text(std::string_view text) override {
        if (!in_text_)
            return;
        if (current_.size() + text.size() > limits_.text_bytes) {
            throw Error("A shared string is too long");
        }
        current_.append(text);
    }

  private:
    // A million strings take a tenth of a second or more.
    static constexpr std::size_t kStringsPerStopCheck = 4096;

    SharedStrings& out_;
    const ReaderLimits& limits_;
    const Progress& progress_;
    std::string current_;
    bool in_item_ = false;
    bool in_text_ = false;
    int phonetic_depth_ = 0;
};

}  // namespace

SharedStrings read_shared_strings(ZipPackage& package, const std::string& part,
                                  const Progress& progress) {
    SharedStrings strings;
    PartStream stream = package.open_part(part, package.limits().streamed_part_bytes);
    SharedStringsHandler handler(strings, package.limits(), progress);
    parse_xml(stream, handler, package.limits().xml_depth);
    return strings;
}

}  // namespace yov
