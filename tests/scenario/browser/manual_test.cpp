// Runs the examples of docs/page-language.md: serves its pages and plays its dialogues.
#include "tests/scenario/browser/fixture.h"

#include <fstream>

namespace pvx::test {
namespace {

struct Manual : BrowserFixture {
    /// Serves each xml block under the path named before it, and gives the text blocks.
    std::vector<std::string> read_examples()
    {
        std::vector<std::string> dialogues;
        std::ifstream manual(PVX_SOURCE_DIR "/docs/page-language.md");
        std::string path;
        for (std::string line; std::getline(manual, line);) {
            if (line.starts_with("`/"))
                path = trim(line, "`");
            if (!line.starts_with("```"))
                continue;
            std::string block;
            for (std::string inner; std::getline(manual, inner) && inner != "```";)
                block += inner + "\n";
            if (line == "```xml")
                web.page(path, block);
            else
                dialogues.push_back(block);
        }
        return dialogues;
    }

    void act(std::string_view verb, std::string_view argument)
    {
        if (verb == "open")
            open(argument);
        else if (verb == "wait")
            wait(seconds(to_int(argument)));
        else if (verb == "choose")
            choose(to_int(argument));
        else if (verb == "enter")
            enter(argument);
        else
            press(verb == "escape" ? key::escape : argument.at(0));
    }

    /// The dialogue as it really goes when the user does what the written one says.
    std::string play(std::string_view dialogue)
    {
        std::string played;
        for (std::string_view line : words(dialogue, "\n")) {
            if (!line.starts_with("> "))
                continue;
            root.write("/etc/ipin", "");
            const auto [verb, argument, found] = split_once(line.substr(2), ' ');
            act(verb, argument);

            played += format("%s\n", line);
            for (const std::string& request : web.take_requests())
                played += request + "\n";
            if (const std::string written = root.read("/etc/ipin").value(); !written.empty())
                played += format("/etc/ipin: %s\n", on_one_line(written));
            played += screen() + "\n";
        }
        return played;
    }
};

TEST_F(Manual, ExamplesGoAsWritten)
{
    const auto dialogues = read_examples();
    ASSERT_THAT(dialogues, Not(IsEmpty()));
    for (const std::string& dialogue : dialogues)
        EXPECT_EQ(play(dialogue), dialogue);
}

} // namespace
} // namespace pvx::test
