// The doors of pvxui that need no running phone, and so take many more inputs in a second.
#include "browser/page/load.h"
#include "common/syscfg.h"
#include "phone/digit_map.h"
#include "phone/phone_book.h"
#include "tests/fuzz/door.h"
#include "tests/fuzz/script.h"
#include "tests/support/temp_root.h"

namespace pvx::test {
namespace {

using namespace ui;

void visit(const page_element& element)
{
    mxmltree_type(element);
    mxmltree_gettext(element);
    attribute(element, "id");
    for (const page_element& child : element_children(element))
        visit(child);
}

/// All that Mini-XML is asked to do with a page.
const door markup("markup", [](std::string_view input) {
    parse_mxmlbuf(input);
    if (const page_element root = parse_page(std::string(input)))
        visit(root);
});

/// The pieces are the rules, the digit map and the keys.
const door dial_rules("dial_plan", [](std::string_view input) {
    constexpr std::size_t most_keys = 32;
    std::vector<std::string_view> pieces = pieces_of(input);
    pieces.resize(3);
    const temp_root root;
    root.write("/etc/syscfg", format("USE_LOADED_DIGIT_MAP=1\nDIAL_PLAN=%s\n", pieces[0]));
    root.write("/tmp/digit_map", pieces[1]);

    dial_plan plan = create_dial_plan();
    std::string number;
    for (const char key : pieces[2].substr(0, most_keys)) {
        number += key;
        if (match_dial_rule(plan, number))
            break;
    }
    dial_plan_matching(pieces[2], get_digit_map(plan, get_prefix()), plan.matched_rule);
});

/// Each piece is the beginning of a record, and zeros fill it up; the last one stays as it is.
const door phone_book("phone_book", [](std::string_view input) {
    constexpr std::size_t record_size = 256;
    std::string image;
    for (const std::string_view piece : pieces_of(input)) {
        image.resize((image.size() + record_size - 1) / record_size * record_size);
        image += piece;
    }
    const temp_root root;
    root.write(phonebook_path, image);

    // The file may be damaged while the phone runs, so start-up's repair comes last.
    get_name_by_num("200");
    get_number_by_index(2);
    edit_item(phonebook_path, 1, {.name = "Ann"});
    delete_by_no(phonebook_path, 2);
    if (add_item(phonebook_path, {.number = "300", .name = "Eve"}))
        require(get_name_by_num("300") == "Eve", "the new entry is lost");
    require(init_phonebook(phonebook_path, 2), "start-up leaves no book");
});

} // namespace
} // namespace pvx::test
