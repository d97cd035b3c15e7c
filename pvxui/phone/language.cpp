#include "phone/language.h"

#include "common/console.h"
#include "common/paths.h"
#include "common/syscfg.h"

#include <clocale>
#include <cstdlib>
#include <libintl.h>

namespace pvx::ui {
namespace {

constexpr const char* text_domain = "pvxui";
constexpr std::string_view catalogue_folder = "/usr/share/locale";
constexpr std::string_view english = "en_US";
constexpr std::string_view slovenian = "sl_SI";
constexpr std::size_t max_language_length = 31;

std::string stored_language()
{
    return syscfg_text("LANG").substr(0, max_language_length);
}

} // namespace

void set_language()
{
    const std::string language = getsyscfg("LANG") ? stored_language() : std::string(english);
    ::setenv("LANG", language.c_str(), 1);
    // A board need not have a locale for English, and must still be able to return to it.
    if (!std::setlocale(LC_ALL, language.c_str()))
        std::setlocale(LC_ALL, "C");
    ::bindtextdomain(text_domain, platform_path(catalogue_folder).c_str());
    ::textdomain(text_domain);
    print("LANG= [%s]\n", language);
}

void init_language(pvxui& ui)
{
    if (ui.has_text_lcd()) {
        ui.lang = stored_language();
        start_timer(ui.detect_language_timer, forever);
    }
    if (!ui.has_text_lcd() || ui.lang == slovenian)
        set_language();
}

void detect_language_timeout(pvxui& ui)
{
    const std::string before = std::exchange(ui.lang, stored_language());
    if (ui.lang != before && (ui.lang == slovenian || ui.lang == english))
        set_language();
}

bool uses_slovenian_daytime(const pvxui& ui)
{
    return ui.has_text_lcd() && ui.lang == slovenian;
}

} // namespace pvx::ui
