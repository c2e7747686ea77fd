// The prompt index filled from the audio language directories, the language
// lists that follow those directories, music-on-hold sources and the
// branding defaults.
#include <algorithm>
#include <filesystem>

#include "host_fake.h"
#include "network_discovery.h"
#include "prompt_index.h"
#include "schema.h"
#include "settings.h"
#include "support/test_support.h"

using namespace kovo;
using namespace kovo_test;

namespace {

const std::string audio_fixture = PBX_TEST_DATA_DIR "/settings/audio";

class audio_directories : public in_fresh_directory {
protected:
    void SetUp() override
    {
        in_fresh_directory::SetUp();
        kovo_test::set_fake_host_root(from_std(dir));
        std::filesystem::copy(audio_fixture, ".", std::filesystem::copy_options::recursive);
        put_file("audio_zz", "a file, not a language directory");
    }
};

// The words of a blank-separated list, sorted (directory listings come in
// the file system's order).
std::vector<std::string> sorted_words(const str& list)
{
    std::vector<std::string> words;
    for (int n = 0; !list.word(n, ' ').is_empty(); n++) words.push_back(to_std(list.word(n, ' ')));
    std::sort(words.begin(), words.end());
    return words;
}

}  // namespace

TEST_F(audio_directories, languages_and_prompts_follow_the_directories)
{
    load_settings();
    // en and de have a ringback tone; en and fr have the first prompt (de's
    // is empty); audio_moh is music on hold, not a language.
    EXPECT_EQ(sorted_words(get_setting(setting_languages_tones)), (std::vector<std::string>{"de", "en"}));
    EXPECT_EQ(sorted_words(get_setting(setting_languages_audio)), (std::vector<std::string>{"en", "fr"}));

    struct {
        const char* prompt;
        const char* language;
        bool found;
    } cases[] = {
        {"aa_sales", "en", true},
        {"$a/aa_sales.wav", "en", true},
        {"mb_saved2", "en", true},
        {"aa_bar", "en", false},            // empty file
        {"aa_sales.wav", "en", false},      // looks for aa_sales.wav.wav
        {"$a/x/aa_sales.wav", "en", false}, // the second part is "x"
        {"aa_welcome_1", "fr", true},
        {"aa_sales", "fr", false},
        {"aa_sales", "de", false},          // de has no prompts, so it is not indexed
        {"aa_sales", "moh", false},
        {"ringback", "en", false},          // not an optional prompt
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.prompt) + " " + c.language);
        EXPECT_EQ(has_audio_prompt(str(c.prompt), str(c.language)), c.found);
    }

    // A second load adds nothing and removes nothing, even when a file has
    // gone in the meantime.
    int size = prompt_index_size();
    std::filesystem::remove("audio_en/aa_sales.wav");
    load_settings();
    EXPECT_EQ(prompt_index_size(), size);
    EXPECT_TRUE(has_audio_prompt(str("aa_sales"), str("en")));
}

TEST_F(in_fresh_directory, languages_keep_their_values_without_directories)
{
    kovo_test::set_fake_host_root(from_std(dir));
    put_file("pbx.xml", "<pbx-config><languages_audio>de</languages_audio></pbx-config>");
    load_settings();
    EXPECT_EQ(to_std(get_setting(setting_languages_audio)), "de");
    EXPECT_EQ(to_std(get_setting(setting_languages_tones)), "en");
    EXPECT_EQ(prompt_index_size(), 0);
}

TEST(make_moh_source, values)
{
    struct {
        const char* type;
        const char* value;
        const char* source;
    } cases[] = {
        {"file", " moh.wav ", "file:moh.wav"},
        {"file", "\tmoh.wav\r\n", "file:moh.wav"},
        {"wavein", "x", "wavein"},
        {"file", "", "file"},
        {" file", "a", " file:a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(to_std(make_moh_source(str(c.type), str(c.value))), c.source);
    }
}

TEST(default_branding_value, texts)
{
    EXPECT_EQ(to_std(default_branding_value(183)), "kovo");
    EXPECT_EQ(to_std(default_branding_value(187)), "kovo-PBX");
    EXPECT_EQ(to_std(default_branding_value(188)), "kovo PBX");
    EXPECT_EQ(to_std(default_branding_value(182)), "");
    EXPECT_EQ(to_std(default_branding_value(189)), "");
}

TEST(get_domain_moh_source, falls_back_to_the_shared_source)
{
    for (const schema_column& c : domains_columns) domains.add_column(*c.name, c.indexed);
    for (const schema_column& c : mohs_columns) mohs.add_column(*c.name, c.indexed);
    // mohs rows: 1 of domain 2 with an empty source, 2 of domain 5, 3 and 4
    // for every domain.
    struct {
        const char* domain;
        const char* source;
    } mohs_rows[] = {{"2", ""}, {"5", "file:five.wav"}, {"", "file:shared.wav"}, {"", "file:later.wav"}};
    for (const auto& r : mohs_rows) {
        int row = mohs.add_row(false);
        mohs.set(row, mohs_domain, str(r.domain), false, false);
        mohs.set(row, mohs_string, str(r.source), false, false);
    }
    struct {
        int domain;
        const char* moh;
        const char* source;
    } cases[] = {
        {2, "1", ""},                 // its own row, even with an empty source
        {5, "2", "file:five.wav"},
        {2, "2", "file:shared.wav"},  // another domain's row
        {7, "4", "file:later.wav"},   // a row for every domain
        {7, "9", "file:shared.wav"},  // no such row
        {7, "", "file:shared.wav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.domain) + " " + c.moh);
        domains.set(c.domain, domains_moh, str(c.moh), false, false);
        EXPECT_EQ(to_std(get_domain_moh_source(c.domain)), c.source);
    }
    EXPECT_EQ(to_std(get_domain_moh_source(99)), "file:shared.wav");   // no such domain
    mohs.forget_rows();
    EXPECT_EQ(to_std(get_domain_moh_source(2)), "moh.wav");
}
