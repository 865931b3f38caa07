/*
 * Splits worksheet XML, fed in pieces of any size, into the start, end and text calls of a
 * SheetContent. It takes only a strict part of XML: where it is unsure it throws UnsureXml, which
 * feed, finish and at_markup turn into a lasting failure, so that another parser can read the
 * sheet instead. A construct is handed on only once its end is in sight; until then it waits in
 * buffer_ for the next piece. Open elements are kept as offsets into names_, and namespace
 * declarations as bindings_ marked with the depth that made them. Feed all pieces, then call
 * finish, as only that finds a document cut short.
 */
#include "sheet_tokenizer.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "workbook/error.h"
#include "xml_characters.h"
#include "xml_namespaces.h"

namespace yov {

namespace {

// The longest construct (tag, text run, comment) held back while waiting for its end.
constexpr std::size_t kMaxToken = 1 << 20;
constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view kXmlnsNamespace = "http://www.w3.org/2000/xmlns/";

[[noreturn]] void give_up() {
    throw UnsureXml{};
}

// Bits, so that one byte can be in several classes: 'a' is 3, ':' is 2, a space is 4 and a tab,
// being both space and value mark, is 12.
enum CharClass : unsigned char {
    kNameStart = 1,
    kNameChar = 2,
    kSpace = 4,
    kValueMark = 8,  // ends an attribute value's plain run: < & and white space but the space
};

constexpr std::array<unsigned char, 256> kCharClasses = [] {
    std::array<unsigned char, 256> classes{};
    for (int c = 0; c < 256; ++c) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        const bool other = (c >= '0' && c <= '9') || c == '.' || c == '-' || c == ':';
        classes[c] = static_cast<unsigned char>((letter ? kNameStart | kNameChar : 0) |
                                                (other ? kNameChar : 0));
    }
    for (const int c : {' ', '\t', '\n', '\r'})
        classes[c] |= kSpace;
    // XML turns tabs and line ends within an attribute value into spaces, so a value with one of
    // them cannot be used as it stands and is decoded like one with '&'.
    for (const int c : {'<', '&', '\t', '\n', '\r'})
        classes[c] |= kValueMark;
    return classes;
}();

unsigned char char_class(char c) {
    // char may be signed, and a byte of 0x80 or more would then be a negative index.
    return kCharClasses[static_cast<unsigned char>(c)];
}

bool is_space(char c) {
    return (char_class(c) & kSpace) != 0;
}

// Names are taken in ASCII only; a name with any other letter is left to expat.
bool is_name_start(char c) {
    return (char_class(c) & kNameStart) != 0;
}

bool is_name_char(char c) {
    return (char_class(c) & kNameChar) != 0;
}

// Names are short: a loop beats a call of memcmp.
bool same(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

// Does not check the first character; callers do that with is_name_start or by comparing the whole
// name. A result equal to end means the name may go on in the next piece.
const char* scan_name(const char* p, const char* end) {
    while (p < end && is_name_char(*p))
        ++p;
    return p;
}

const char* skip_space(const char* p, const char* end) {
    while (p < end && is_space(*p))
        ++p;
    return p;
}

// A qualified name: at most one colon, with a prefix and a local name around it, each
// beginning as a name does.
void split_qname(std::string_view name, std::string_view& prefix, std::string_view& local) {
    // "x:row" gives "x" and "row", and "row" gives an empty prefix; ":row", "x:", "x:1" and
    // "a:b:c" give up. Both results are views into name, which start_element relies on when it
    // works out the offset of the local name.
    std::size_t colon = 0;
    while (colon < name.size() && name[colon] != ':')
        ++colon;
    if (colon == name.size()) {
        prefix = {};
        local = name;
        return;
    }
    if (colon == 0 || colon + 1 == name.size() || !is_name_start(name[colon + 1]) ||
        name.find(':', colon + 1) != std::string_view::npos) {
        give_up();
    }
    prefix = name.substr(0, colon);
    local = name.substr(colon + 1);
}

// Only letters are folded: setting bit 5 of any byte would also make a carriage return of '-'.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c;
    };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// Where the attributes keep the value of the cell attribute of this local name (r, t, s, ref);
// null for any other attribute.
std::optional<std::string_view>* attribute_slot(SheetAttributes& attributes,
                                                std::string_view local) {
    if (local.size() == 1) {
        switch (local[0]) {
            case 'r':
                return &attributes.r;
            case 't':
                return &attributes.t;
            case 's':
                return &attributes.s;
            default:
                return nullptr;
        }
    }
    return same(local, "ref") ? &attributes.ref : nullptr;
}

}  // namespace

SheetTokenizer::SheetTokenizer(SheetContent& content, std::size_t max_depth)
    : content_(content), max_depth_(max_depth) {}

// Continues from the state of another tokenizer, with content of its own. names_ and open_ must be
// copied together, as open_ holds offsets into names_. Text held in the buffer of the other is not
// taken over, so it should stand between constructs, which at_markup() tells. Being past the start
// of the document, this one skips no byte order mark and refuses an XML declaration.
SheetTokenizer::SheetTokenizer(const SheetTokenizer& at, SheetContent& content)
    : content_(content),
      max_depth_(at.max_depth_),
      started_(true),
      at_document_start_(false),
      root_seen_(at.root_seen_),
      open_(at.open_),
      lowest_depth_(at.open_.size()),
      names_(at.names_),
      bindings_(at.bindings_),
      default_spreadsheet_(at.default_spreadsheet_) {}

bool SheetTokenizer::feed(std::string_view data) {
    if (failed_)
        return false;
    try {
        std::size_t from = 0;  // where data is read in place
        if (!buffer_.empty()) {
            // The construct held back is completed from the front of data, in growing steps.
            const std::size_t held = buffer_.size();
            // With 100 bytes held, the first step adds up to 4096 bytes of data and the next up to
            // 8192, so a short construct costs a short copy, not one of the whole piece.
            for (std::size_t step = std::max<std::size_t>(held, 4096);; step *= 2) {
                const std::size_t take = std::min(step, data.size() - from);
                buffer_.append(data.substr(from, take));
                from += take;
                const std::size_t taken = parse(buffer_.data(), buffer_.size(), checked_, false);
                // buffer_ begins with the one construct that was cut, so once the parse gets past
                // the held bytes that construct is done. The appended bytes it left are given back
                // to data: with 100 held, 4096 added and 4000 taken, from goes back by 196 to
                // 3900, and reading goes on in place from there.
                if (taken >= held) {
                    from -= buffer_.size() - taken;
                    buffer_.clear();
                    checked_ = 0;
                    break;
                }
                if (from == data.size()) {
                    buffer_.erase(0, taken);
                    checked_ -= taken;
                    // The limit is on what is held between pieces; a longer construct that ends
                    // within the piece being read in place passes.
                    if (buffer_.size() > kMaxToken)
                        give_up();
                    return true;
                }
            }
        }
        std::size_t checked = 0;
        const std::size_t taken = parse(data.data() + from, data.size() - from, checked, false);
        buffer_.assign(data.substr(from + taken));
        // checked counted from where the parse began; less the bytes taken, it counts from the
        // front of the new buffer_, so these bytes are not checked twice.
        checked_ = checked - taken;
        if (buffer_.size() > kMaxToken)
            give_up();
        return true;
    } catch (const UnsureXml&) {
    } catch (const Error&) {
    }
    // Stays set, so all later calls return false at once. The content may have received part of
    // the sheet by now and is not to be used.
    failed_ = true;
    return false;
}

bool SheetTokenizer::finish() {
    if (failed_)
        return false;
    try {
        const std::size_t taken = parse(buffer_.data(), buffer_.size(), checked_, true);
        // Bytes left over are a construct cut short, such as "<row". "<worksheet>" alone fails
        // because its element is still open, and empty input because no root was seen.
        if (taken != buffer_.size() || !open_.empty() || !root_seen_)
            give_up();
        return true;
    } catch (const UnsureXml&) {
    } catch (const Error&) {
    }
    failed_ = true;
    return false;
}

// Tells whether the input so far ends between constructs. Held text without a '<' is handed to the
// content as if it were complete, so markup should come next; more text would reach the content as
// a second run.
bool SheetTokenizer::at_markup() {
    if (failed_)
        return false;
    if (buffer_.empty())
        return true;
    if (buffer_.front() == '<' || buffer_.find('<') != std::string::npos)
        return false;
    try {
        if (parse(buffer_.data(), buffer_.size(), checked_, true) != buffer_.size())
            return false;
    } catch (const UnsureXml&) {
        failed_ = true;
        return false;
    } catch (const Error&) {
        failed_ = true;
        return false;
    }
    // checked_, holding_ and held_ all describe what is in buffer_, so they are reset with it.
    buffer_.clear();
    checked_ = 0;
    holding_ = false;
    held_.reset();
    return true;
}

std::size_t SheetTokenizer::parse(const char* begin, std::size_t size, std::size_t& checked,
                                  bool final) {
    // Only the bytes past checked are new. The parse then ends where the check ended, which may be
    // short of size, so no construct is built from bytes not yet checked.
    checked += check_xml_characters(begin + checked, size - checked, final);
    const char* p = begin;
    const char* const end = begin + checked;
    if (!started_) {
        // A byte order mark can be split between pieces, so fewer than three bytes decide nothing
        // unless no more will come.
        if (end - p < 3 && !final)
            return 0;
        if (end - p >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0)
            p += 3;
        started_ = true;
    }
    // A held construct is searched on for its end, not read again whole at every piece.
    if (holding_ && !final && !held_.may_end(p, static_cast<std::size_t>(end - p)))
        return 0;
    while (p < end) {
        const char* next = *p == '<' ? parse_markup(p, end, final) : parse_text(p, end, final);
        // Null means the construct is cut. p stays at its first byte, so it is held whole, and
        // nothing of it has reached the content yet.
        if (next == nullptr)
            break;
        p = next;
        // Anything before the XML declaration, even one space, makes it come too late.
        at_document_start_ = false;
    }
    // The search state belongs to one held construct. It is kept only if that same construct is
    // still waiting, and starts afresh once the parse has moved on.
    if (p != begin || !holding_)
        held_.reset();
    holding_ = p < end;
    return static_cast<std::size_t>(p - begin);
}

const char* SheetTokenizer::parse_markup(const char* p, const char* end, bool) {
    if (end - p < 2)
        return nullptr;
    switch (p[1]) {
        case '/':
            return parse_end_tag(p, end);
        case '?':
            return parse_instruction(p, end);
        case '!':
            // Four bytes are needed to tell "<!--" from the other declarations; "<!-" at the end
            // of a piece waits.
            if (end - p < 4)
                return nullptr;
            if (std::memcmp(p, "<!--", 4) == 0)
                return parse_comment(p, end);
            // give_up() does not return, so this case does not run on into the default.
            give_up();  // CDATA, a DOCTYPE or other declarations
        default:
            return parse_start_tag(p, end);
    }
}

const char* SheetTokenizer::parse_text(const char* p, const char* end, bool final) {
    const char* lt = p;
    // Cell values are often short, so the first 16 bytes are searched by hand before memchr is
    // called for the rest.
    for (const char* stop = end - p > 16 ? p + 16 : end; lt < stop && *lt != '<';)
        ++lt;
    // If the loop came to end, memchr is given a length of 0 and returns null, the same answer as
    // for text whose '<' has not come yet.
    if (lt == end || *lt != '<')
        lt = static_cast<const char*>(std::memchr(lt, '<', static_cast<std::size_t>(end - lt)));
    if (lt == nullptr) {
        if (!final)
            return nullptr;
        lt = end;
    }
    const std::string_view raw(p, static_cast<std::size_t>(lt - p));
    // Outside the root element only white space is allowed, and it is not passed on.
    if (open_.empty()) {
        for (const char c : raw) {
            if (!is_space(c))
                give_up();
        }
        return lt;
    }
    if (needs_decoding(raw, false)) {
        decode_xml_text(raw, false, text_scratch_);
        content_.text(text_scratch_);
    } else {
        content_.text(raw);
    }
    return lt;
}

const char* SheetTokenizer::parse_comment(const char* p, const char* end) {
    // The search begins after "<!--", so the dashes of the opening are not taken for the closing
    // ones. "-->" ends the comment; "--->" gives up, as its first two dashes are followed by a
    // third.
    for (const char* q = p + 4;; ++q) {
        q = static_cast<const char*>(std::memchr(q, '-', static_cast<std::size_t>(end - q)));
        if (q == nullptr || end - q < 3)
            return nullptr;
        if (q[1] == '-') {
            if (q[2] != '>')
                give_up();  // "--" inside a comment
            return q + 3;
        }
    }
}

const char* SheetTokenizer::parse_instruction(const char* p, const char* end) {
    const char* close = p + 2;
    for (;; ++close) {
        close = static_cast<const char*>(
            std::memchr(close, '?', static_cast<std::size_t>(end - close)));
        if (close == nullptr || end - close < 2)
            return nullptr;
        if (close[1] == '>')
            break;
    }
    // The target may run up to "?>" or be followed by white space; "<?a+b?>" gives up at the '+'.
    const char* target_end = scan_name(p + 2, close);
    const std::string_view target(p + 2, static_cast<std::size_t>(target_end - (p + 2)));
    if (target.empty() || !is_name_start(target[0]) || target.find(':') != std::string_view::npos)
        give_up();
    if (target_end != close && !is_space(*target_end))
        give_up();
    // "<?XML?>" gives up wherever it stands, and "<?xml" anywhere but at the very start. Other
    // instructions are skipped without a word to the content.
    if (equals_ignoring_ascii_case(target, "xml")) {
        if (target != "xml" || !at_document_start_)
            give_up();
        declaration(std::string_view(target_end, static_cast<std::size_t>(close - target_end)));
    }
    return close + 2;
}

// The XML declaration: version 1.0, in UTF-8 when it names an encoding.
void SheetTokenizer::declaration(std::string_view body) {
    const char* p = body.data();
    const char* const end = p + body.size();
    // Takes the named item if it comes next, after at least one space, and moves p past it. When
    // another name or nothing follows, it returns false and leaves p alone, so the next item can
    // be tried at the same place; a right name with a malformed value gives up.
    const auto pseudo_attribute = [&](std::string_view name, std::string_view& value) {
        const char* q = skip_space(p, end);
        if (q == p || static_cast<std::size_t>(end - q) < name.size() ||
            std::string_view(q, name.size()) != name) {
            return false;
        }
        q = skip_space(q + name.size(), end);
        if (q == end || *q != '=')
            give_up();
        q = skip_space(q + 1, end);
        if (q == end || (*q != '"' && *q != '\''))
            give_up();
        const char* close =
            static_cast<const char*>(std::memchr(q + 1, *q, static_cast<std::size_t>(end - q - 1)));
        if (close == nullptr)
            give_up();
        value = std::string_view(q + 1, static_cast<std::size_t>(close - q - 1));
        p = close + 1;
        return true;
    };
    std::string_view value;
    if (!pseudo_attribute("version", value) || value != "1.0")
        give_up();
    if (pseudo_attribute("encoding", value) && !equals_ignoring_ascii_case(value, "utf-8"))
        give_up();
    if (pseudo_attribute("standalone", value) && value != "yes" && value != "no")
        give_up();
    // This also enforces the order: with standalone before encoding, the encoding is not found in
    // its turn, is left over here, and gives up.
    if (skip_space(p, end) != end)
        give_up();
}

const char* SheetTokenizer::parse_end_tag(const char* p, const char* end) {
    if (!open_.empty()) {
        const Open& top = open_.back();
        const std::string_view expected =
            std::string_view(names_).substr(top.name_begin, top.name_size);
        // The usual case, the name of the open element with '>' right behind it. For "</row>" the
        // test needs more than 5 bytes, so that the '>' at offset 5 can be read, and the tag is 6
        // long.
        if (static_cast<std::size_t>(end - p) > expected.size() + 2 &&
            same(std::string_view(p + 2, expected.size()), expected) &&
            p[2 + expected.size()] == '>') {
            end_element();
            // Only the size of expected is used here, as end_element() has just cut the name it
            // views from names_.
            return p + 3 + expected.size();
        }
    }
    // Comes here for a tag cut by the end of the piece, one with space before its '>', and one
    // that does not match.
    const char* const name_begin = p + 2;
    const char* q = scan_name(name_begin, end);
    if (q == end)
        return nullptr;
    const std::string_view name(name_begin, static_cast<std::size_t>(q - name_begin));
    q = skip_space(q, end);
    if (q == end)
        return nullptr;
    if (*q != '>' || open_.empty())
        give_up();
    if (!same(name,
              std::string_view(names_).substr(open_.back().name_begin, open_.back().name_size)))
        give_up();
    end_element();
    return q + 1;
}

// Collects the attributes as views into the bytes being parsed and calls start_element only at the
// closing '>'. A tag that is cut returns null before that, and is read again from its '<' when
// more has come; attributes_ is therefore cleared at each try.
const char* SheetTokenizer::parse_start_tag(const char* p, const char* end) {
    const char* q = p + 1;
    if (!is_name_start(*q))
        give_up();
    q = scan_name(q, end);
    if (q == end)
        return nullptr;
    const std::string_view name(p + 1, static_cast<std::size_t>(q - p - 1));
    attributes_.clear();
    for (;;) {
        const char* const before_space = q;
        q = skip_space(q, end);
        if (q == end)
            return nullptr;
        if (*q == '>') {
            start_element(name, false);
            return q + 1;
        }
        if (*q == '/') {
            if (q + 1 == end)
                return nullptr;
            if (q[1] != '>')
                give_up();
            start_element(name, true);
            return q + 2;
        }
        // White space is required before an attribute: a="1"b="2" gives up at the b.
        if (q == before_space || !is_name_start(*q))
            give_up();
        const char* const attribute_begin = q;
        q = scan_name(q, end);
        if (q == end)
            return nullptr;
        const std::string_view attribute(attribute_begin,
                                         static_cast<std::size_t>(q - attribute_begin));
        q = skip_space(q, end);
        if (q == end)
            return nullptr;
        if (*q != '=')
            give_up();
        q = skip_space(q + 1, end);
        if (q == end)
            return nullptr;
        const char quote = *q;
        if (quote != '"' && quote != '\'')
            give_up();
        const char* const value_begin = q + 1;
        const char* value_end = value_begin;
        bool plain = true;
        // Runs to the matching quote; a '>' or the other kind of quote belongs to the value.
        // r="A1" stays plain, while "a&amp;b" is marked for decoding.
        for (; value_end < end && *value_end != quote; ++value_end) {
            if ((char_class(*value_end) & kValueMark) != 0) {
                if (*value_end == '<')
                    give_up();
                plain = false;
            }
        }
        if (value_end == end)
            return nullptr;
        attributes_.push_back(
            {attribute, {value_begin, static_cast<std::size_t>(value_end - value_begin)}, plain});
        q = value_end + 1;
    }
}

void SheetTokenizer::end_element() {
    const Open top = open_.back();
    // The local name runs from its own offset to the end of the qualified one. For "x:row" stored
    // at 10, local_offset is 12 and the length 10 + 5 - 12 = 3.
    content_.end(top.spreadsheet,
                 std::string_view(names_).substr(
                     top.local_offset, top.name_begin + top.name_size - top.local_offset));
    // The element is still in open_, so its depth is open_.size(), the value start_element gave to
    // the bindings it declared. They end with it, after the content has been told.
    if (!bindings_.empty() && bindings_.back().depth == open_.size()) {
        while (!bindings_.empty() && bindings_.back().depth == open_.size())
            bindings_.pop_back();
        bindings_changed();
    }
    // The name of the innermost element is the last in names_, so cutting there leaves those of
    // its parents untouched.
    names_.resize(top.name_begin);
    open_.pop_back();
    lowest_depth_ = std::min(lowest_depth_, open_.size());
}

// Searches from the innermost declaration outwards. False means a prefix that was not declared;
// having no prefix is fine without a declaration and gives an empty uri. The uri views the
// binding, so it is good only until bindings_ changes.
bool SheetTokenizer::resolve(std::string_view prefix, std::string_view& uri) const {
    if (prefix == "xml") {
        uri = kXmlNamespace;
        return true;
    }
    for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it) {
        if (it->prefix == prefix) {
            uri = it->uri;
            return true;
        }
    }
    uri = {};
    return prefix.empty();
}

// Keeps the answer for names without a prefix, so that plain elements need no search. The
// innermost default declaration decides; with none at all, such names count as spreadsheet ones.
void SheetTokenizer::bindings_changed() {
    default_spreadsheet_ = true;
    for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it) {
        if (it->prefix.empty()) {
            default_spreadsheet_ = is_spreadsheet_namespace(it->uri);
            break;
        }
    }
}

// Most elements declare no namespace and neither they nor their attributes have a prefix.
bool SheetTokenizer::plain_names(std::string_view name) const {
    const auto has_colon = [](std::string_view n) {
        for (const char c : n) {
            if (c == ':')
                return true;
        }
        return false;
    };
    if (has_colon(name))
        return false;
    for (const Attribute& a : attributes_) {
        // A name such as "xmlnsfoo" is also sent the longer way, which does no harm, as
        // start_element does not take it for a declaration.
        if (has_colon(a.name) || a.name.starts_with("xmlns"))
            return false;
    }
    return true;
}

// The short way for an element that passed plain_names; start_element has already checked the
// depth and the root. With no declarations, the namespace is the one default_spreadsheet_ holds.
void SheetTokenizer::start_plain_element(std::string_view name, bool empty) {
    SheetAttributes& sheet_attributes = sheet_attributes_;
    sheet_attributes.r.reset();
    sheet_attributes.t.reset();
    sheet_attributes.s.reset();
    sheet_attributes.ref.reset();
    std::size_t taken = 0;
    for (std::size_t i = 0; i < attributes_.size(); ++i) {
        const Attribute& a = attributes_[i];
        for (std::size_t k = 0; k < i; ++k) {
            if (same(attributes_[k].name, a.name))
                give_up();
        }
        std::optional<std::string_view>* const slot = attribute_slot(sheet_attributes, a.name);
        if (a.plain) {
            if (slot != nullptr)
                *slot = a.raw;
            continue;
        }
        // Each kept value needs a string of its own, as the views must all hold until
        // content_.start. Names are distinct by now, so at most four are used: r, t, s and ref.
        // Other values are decoded too, though the result is dropped.
        std::string& scratch = slot != nullptr ? value_scratch_[taken++] : attribute_scratch_;
        decode_xml_text(a.raw, true, scratch);
        if (slot != nullptr)
            *slot = scratch;
    }
    root_seen_ = true;
    const bool spreadsheet = default_spreadsheet_;
    // An empty element gets both calls at once and is not put on open_, as no end tag will come
    // for it.
    if (empty) {
        content_.start(spreadsheet, name, sheet_attributes);
        content_.end(spreadsheet, name);
        return;
    }
    // An offset and not a view, because appending to names_ may move its characters.
    const auto name_begin = static_cast<std::uint32_t>(names_.size());
    names_.append(name);
    open_.push_back({name_begin, static_cast<std::uint32_t>(name.size()), name_begin, spreadsheet});
    content_.start(spreadsheet, name, sheet_attributes);
}

void SheetTokenizer::start_element(std::string_view name, bool empty) {
    if (root_seen_ && open_.empty())
        give_up();  // a second root element
    // Counts the element itself: with a max_depth_ of 2, the root is at 1, its child at 2, and a
    // grandchild gives up.
    const std::size_t depth = open_.size() + 1;
    if (depth > max_depth_)
        give_up();
    const auto decoded = [](const Attribute& a, std::string& scratch) -> std::string_view {
        if (a.plain)
            return a.raw;
        decode_xml_text(a.raw, true, scratch);
        return scratch;
    };
    if (plain_names(name)) {
        start_plain_element(name, empty);
        return;
    }
    bool declares = false;
    // Declarations are gathered before any prefix is resolved, as they hold for the element's own
    // name and for attributes written ahead of them.
    for (const Attribute& a : attributes_) {
        if (a.name.size() < 5 || a.name.substr(0, 5) != "xmlns" ||
            (a.name.size() > 5 && a.name[5] != ':')) {
            continue;
        }
        std::string_view prefix;
        if (a.name.size() > 5) {
            std::string_view xmlns;
            split_qname(a.name, xmlns, prefix);
        }
        if (prefix == "xml" || prefix == "xmlns")
            give_up();
        const std::string_view uri = decoded(a, attribute_scratch_);
        // expat refuses a namespace that holds its separator, as it would make names ambiguous.
        if ((!prefix.empty() && uri.empty()) || uri == kXmlNamespace || uri == kXmlnsNamespace ||
            uri.find('|') != std::string_view::npos) {
            give_up();
        }
        // Copies, because both views point into bytes or scratch that will be overwritten while
        // the element is still open.
        bindings_.push_back({std::string(prefix), std::string(uri), depth});
        declares = true;
    }
    if (declares)
        bindings_changed();

    std::string_view prefix;
    std::string_view local;
    split_qname(name, prefix, local);
    bool spreadsheet = default_spreadsheet_;
    if (!prefix.empty()) {
        std::string_view uri;
        if (prefix == "xmlns" || !resolve(prefix, uri))
            give_up();
        spreadsheet = is_spreadsheet_namespace(uri);
    }

    SheetAttributes& sheet_attributes = sheet_attributes_;
    sheet_attributes.r.reset();
    sheet_attributes.t.reset();
    sheet_attributes.s.reset();
    sheet_attributes.ref.reset();
    std::size_t taken = 0;
    for (std::size_t i = 0; i < attributes_.size(); ++i) {
        const Attribute& a = attributes_[i];
        std::string_view attribute_prefix;
        std::string_view attribute_local;
        split_qname(a.name, attribute_prefix, attribute_local);
        for (std::size_t k = 0; k < i; ++k) {
            const std::string_view other = attributes_[k].name;
            if (same(other, a.name))
                give_up();
            // a:id and b:id are the same attribute if both prefixes stand for one namespace. The
            // namespaces are not compared here; two prefixed attributes with one local name are
            // enough to give up.
            if (!attribute_prefix.empty()) {
                const std::size_t colon = other.find(':');
                if (colon != std::string_view::npos && other.substr(colon + 1) == attribute_local)
                    give_up();
            }
        }
        // An attribute with a prefix is no cell attribute, even if its local name is r or s. Its
        // prefix must still be declared, and its value is decoded without being kept.
        if (!attribute_prefix.empty()) {
            std::string_view attribute_uri;
            if (attribute_prefix != "xmlns" && !resolve(attribute_prefix, attribute_uri))
                give_up();
            decoded(a, attribute_scratch_);
            continue;
        }
        std::optional<std::string_view>* const slot =
            attribute_slot(sheet_attributes, attribute_local);
        if (slot != nullptr) {
            *slot = decoded(a, value_scratch_[taken++]);
        } else {
            decoded(a, attribute_scratch_);
        }
    }

    root_seen_ = true;
    if (empty) {
        content_.start(spreadsheet, local, sheet_attributes);
        content_.end(spreadsheet, local);
        // No end tag will remove the bindings of an empty element, so they are dropped here, after
        // both calls.
        if (declares) {
            while (!bindings_.empty() && bindings_.back().depth == depth)
                bindings_.pop_back();
            bindings_changed();
        }
        return;
    }
    const auto name_begin = static_cast<std::uint32_t>(names_.size());
    names_.append(name);
    // local is a view into name, so the distance between their starts, 2 for "x:row" and 0 without
    // a prefix, gives its place in names_.
    open_.push_back({name_begin, static_cast<std::uint32_t>(name.size()),
                     name_begin + static_cast<std::uint32_t>(local.data() - name.data()),
                     spreadsheet});
    content_.start(spreadsheet, local, sheet_attributes);
}

}  // namespace yov
