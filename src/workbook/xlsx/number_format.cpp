/*
 * Decides which cell styles show their numbers as dates. read_date_styles streams the styles part
 * through StylesHandler, which gathers the custom codes by id and the format id of each cell xf in
 * document order. result() joins the two after parsing, so it does not matter which list comes
 * first. A custom code is judged by its letters, an id without one by the built-in ranges.
 */
#include "number_format.h"

#include <charconv>
#include <cstring>
#include <unordered_map>

#include "xml_namespaces.h"
#include "xml_stream.h"
#include "zip_package.h"

namespace yov {

namespace {

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// [h], [hh], [mm], [ss] ...: one unit letter, repeated.
bool is_elapsed_time_unit(std::string_view bracketed) {
    if (bracketed.empty())
        return false;
    const char unit = lower(bracketed[0]);
    if (unit != 'h' && unit != 'm' && unit != 's')
        return false;
    for (const char c : bracketed) {
        if (lower(c) != unit)
            return false;
    }
    return true;
}

// Gives -1 for a missing or unreadable id, since from_chars leaves id as it was when it fails; -1
// lies in none of the built-in ranges.
int parse_id(const char* text) {
    int id = -1;
    if (text != nullptr)
        std::from_chars(text, text + std::strlen(text), id);
    return id;
}

class StylesHandler : public XmlHandler {
  public:
    void on_start(const XmlName& name, const char** attributes) override {
        if (!is_spreadsheet_namespace(name.ns))
            return;
        // Differential formats (<dxfs>) hold numFmt elements of their own, for conditional
        // formats; they are no cell formats.
        if (name.local == "numFmts") {
            in_num_fmts_ = true;
        } else if (name.local == "numFmt" && in_num_fmts_) {
            const char* code = find_attribute(attributes, "formatCode");
            codes_[parse_id(find_attribute(attributes, "numFmtId"))] = code ? code : "";
        } else if (name.local == "cellXfs") {
            // xf elements also stand in cellStyleXfs; taking those in would shift the index of the
            // cell styles.
            in_cell_xfs_ = true;
        } else if (name.local == "xf" && in_cell_xfs_) {
            // An xf without a numFmtId still gets its entry, so that positions in the list keep
            // matching style indexes.
            xf_format_ids_.push_back(parse_id(find_attribute(attributes, "numFmtId")));
        }
    }
    void on_end(const XmlName& name) override {
        if (name.local == "cellXfs")
            in_cell_xfs_ = false;
        else if (name.local == "numFmts")
            in_num_fmts_ = false;
    }
    void on_text(std::string_view) override {}

    DateStyles result() const {
        std::vector<bool> flags;
        flags.reserve(xf_format_ids_.size());
        for (const int id : xf_format_ids_) {
            // A code the workbook gives for an id replaces the built-in format of that id.
            const auto it = codes_.find(id);
            flags.push_back(it != codes_.end() && !it->second.empty()
                                ? is_date_format_code(it->second)
                                : is_builtin_date_format(id));
        }
        return DateStyles(std::move(flags));
    }

  private:
    std::unordered_map<int, std::string> codes_;
    std::vector<int> xf_format_ids_;
    bool in_cell_xfs_ = false;
    bool in_num_fmts_ = false;
};

}  // namespace

bool is_builtin_date_format(int id) {
    // 46 is [h]:mm:ss, an elapsed time.
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || id == 45 || id == 47 ||
           (id >= 50 && id <= 58);
}

// A date letter only sets a flag, because an elapsed-time unit further on still makes the whole
// code a duration. In [Red]d-mmm the brackets are skipped and d sets the flag, giving true; in 0"
// days" the quoted letters are skipped, giving false; d [h]:mm sets the flag at d but returns
// false at [h].
bool is_date_format_code(std::string_view code) {
    bool date = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '"') {
            const std::size_t close = code.find('"', i + 1);
            // An unclosed quote or bracket ends the scan, and the letters found before it decide.
            if (close == std::string_view::npos)
                break;
            i = close;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i;  // the next character is shown literally, or is a padding or fill character
        } else if (c == '[') {
            const std::size_t close = code.find(']', i + 1);
            if (close == std::string_view::npos)
                break;
            if (is_elapsed_time_unit(code.substr(i + 1, close - i - 1)))
                return false;
            i = close;
        } else {
            const char l = lower(c);
            if (l == 'y' || l == 'm' || l == 'd' || l == 'h' || l == 's')
                date = true;
        }
    }
    return date;
}

DateStyles read_date_styles(ZipPackage& package, const std::string& part) {
    PartStream stream = package.open_part(part, package.limits().small_part_bytes);
    StylesHandler handler;
    parse_xml(stream, handler, package.limits().xml_depth);
    return handler.result();
}

}  // namespace yov
