// The libraries the loader maps before main: the HTTP stacks are opened on first use, not at start-up,
// where they would cost the first frame several milliseconds.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// The loader's list of what it maps for the program, without running it.
std::string librariesMappedAtStart() {
    const std::string command = std::string("LD_TRACE_LOADED_OBJECTS=1 '") + DOWNLOADER_PROGRAM + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
    std::string listing;
    char buffer[4096];
    for (std::size_t n = 0; pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
        listing.append(buffer, n);
    return listing;
}

TEST(ProgramLibrariesTest, NeitherHttpStackIsMappedBeforeMain) {
    const std::string listing = librariesMappedAtStart();
    ASSERT_NE(listing.find("libgtk-3.so.0"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("libcurl"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("libsoup"), std::string::npos) << listing;
}

}  // namespace
