/*
 * Checks the form in which trace events are written, from single lines up to the output of a whole
 * run. Options carry the secrets to hide and the file area's full and shown names; events pass
 * through them and come out as JSON, as text, or not at all. TraceLine serves as the reference for
 * AppendTraceLineText and TraceLineFields, so a change to the form of a line has to be made in all
 * three. The last test goes through RunCommand instead and searches the files it leaves behind.
 */
#include "tools/scenario/trace_writer.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/sim/file_area_fixture.h"
#include "tools/sim/commands.h"

namespace ovrelt::simtool {
namespace {

using nlohmann::json;
using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

// Of the seven events, textWidth, wait and scenario give null and are dropped, which leaves the
// four lines expected. From a keys event both the text and the key code have to go, since either
// would tell what was typed.
TEST(TraceWriter, WritesOnlyTheListedKindsAndOfKeystrokesOnlyTheirCount) {
  TraceWriteOptions options;
  options.secrets = {"hunter2{ENTER}"};
  // Text starting with the full name is rewritten to the shown one, but only at a folder boundary:
  // /tmp/x/lines begins with the same characters and must stay.
  options.fileAreaFull = "/tmp/x/line";
  options.fileAreaShown = "../line";
  const std::vector<sim::TraceEvent> events = {
      {5, "textWidth", {{"text", "3:Blade"}, {"width", 1200}}},
      {6, "wait", {{"ok", true}}},
      {7, "scenario", {{"index", 0}}},
      {8, "keys", {{"count", 14}, {"keys", "hunter2{ENTER}"}, {"vk", 72}}},
      {9, "report", {{"description", "Bad key in hunter2{ENTER}"}, {"number", 5}}},
      {10, "picture", {{"file", "Standard\\OK_1280.gif"}, {"path", "/tmp/x/line/Standard/OK_1280.gif"}, {"ok", true}}},
      {11, "message", {{"text", "Picture '/tmp/x/lines/a.gif' can not be loaded !"}}},
  };
  std::vector<json> lines;
  for (const auto& e : events) {
    json line = TraceLine(e, options);
    if (!line.is_null()) lines.push_back(line);
  }
  // Stops here on a wrong count, because the checks below index the lines.
  ASSERT_EQ(lines.size(), 4u);
  // A plain json object sorts its keys, so count comes first here. The written file keeps t and ev
  // in front, as checked further down.
  EXPECT_EQ(lines[0].dump(), R"({"count":14,"ev":"keys","t":8})");
  EXPECT_EQ(lines[1]["description"], "Bad key in ***");
  EXPECT_EQ(lines[2]["path"], "../line/Standard/OK_1280.gif");
  EXPECT_EQ(lines[3]["text"], "Picture '/tmp/x/lines/a.gif' can not be loaded !")
      << "only the folder itself is renamed";

  TempFolder dir;
  std::string error;
  ASSERT_TRUE(WriteTraceFile(dir.path() / "trace.jsonl", events, options, &error)) << error;
  const std::string text = ReadFile(dir.path() / "trace.jsonl");
  // Four newlines for four lines: the last line is ended as well.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);
  // Searching backwards from position 0 can match only at the start of the text, so this tests for
  // a prefix.
  EXPECT_EQ(text.rfind("{\"t\":8,\"ev\":\"keys\",\"count\":14}\n", 0), 0u) << "t and ev lead every line";
  EXPECT_EQ(text.find("hunter2"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "trace.jsonl.partial"));
}

// winhost's paths come from the Windows path resolver: inside the file area they read as the simulator's.
TEST(TraceWriter, APathInsideTheFileAreaIsWrittenWithSlashesWhateverSystemResolvedIt) {
  TraceWriteOptions options;
  options.fileAreaFull = "Z:\\tmp\\x\\line";
  options.fileAreaShown = "../line";
  // The rest of the path after the folder is turned to slashes too, up to the quote that ends it:
  // \Standard\a.gif becomes /Standard/a.gif.
  const json message =
      TraceLine({1, "message", {{"text", "Picture 'Z:\\tmp\\x\\line\\Standard\\a.gif' can not be loaded !"}}}, options);
  EXPECT_EQ(message["text"], "Picture '../line/Standard/a.gif' can not be loaded !");
  const json picture = TraceLine({2, "picture", {{"path", "Z:\\tmp\\x\\line\\Symbols\\b.gif"}}}, options);
  EXPECT_EQ(picture["path"], "../line/Symbols/b.gif");
  // Has the same drive and parent folder but lies outside the area, so even its backslashes stay.
  const json outside = TraceLine({3, "report", {{"description", "in Z:\\tmp\\other\\c.gif"}}}, options);
  EXPECT_EQ(outside["description"], "in Z:\\tmp\\other\\c.gif") << "only paths inside the area";
}

// trace.jsonl's lines are written without building the JSON line: they must stay the bytes of the line
// dumped, whatever the fields hold.
TEST(TraceWriter, WrittenLinesAreTheDumpedLinesByteForByte) {
  // Holds a zero byte, so its length has to be taken from sizeof less the closing zero. Built from
  // the pointer alone, the string would end after the first word.
  static const char kControls[] = "nul \0 bell \x07 esc \x1b del \x7f unit \x1f";
  TraceWriteOptions options;
  options.secrets = {"s3cret"};
  options.fileAreaFull = "/tmp/x/line";
  options.fileAreaShown = "../line";
  // Picks the places where two ways of writing could part: null and empty fields, the ends of
  // number ranges, a float widened to double, control characters, ill-formed UTF-8, and keys that
  // contain a secret, the folder or the names t and ev. One literal is split before its e because
  // a hex escape would take that letter as a further digit.
  const std::vector<sim::TraceEvent> events = {
      {0, "tick", json::object()},
      {1, "tick", nullptr},
      {2, "read", {{"name", "Ch1.T_zyk_linie<.mw_handein>"}, {"value", -32768}}},
      {3, "read", {{"name", "x"}, {"value", 4294967295u}}},
      {4, "read", {{"name", "x"}, {"value", 0.1f}}},
      {5, "read", {{"name", "x"}, {"value", 1e300}}},
      {6, "read", {{"name", "x"}, {"value", nullptr}}},
      {7, "read", {{"name", "x"}, {"value", false}}},
      {8, "read", {{"name", "x"}, {"error", {{"number", -2147220991}, {"description", "Unknown 'x'"}}}}},
      {9, "message", {{"text", "quote \" backslash \\ slash / tab \t cr \r lf \n ff \f bs \b"}}},
      {10, "message", {{"text", std::string(kControls, sizeof kControls - 1)}}},
      {11, "message", {{"text", "Gr\xc3\xbc\xc3\x9f" "e, \xef\xbb\xbf and \xe2\x82\xac"}}},
      {12, "message", {{"text", "ill-formed \xc3\x28 and \xff\xfe, cut \xe2\x82"}}},
      {13, "report", {{"description", "s3cret in /tmp/x/line/Standard/a.gif and /tmp/x/lines/b.gif"}}},
      {14, "report", {{"description", "/tmp/x/line"}}},
      {15, "picture", {{"file", "Standard\\OK_1280.gif"}, {"ok", true}, {"path", "/tmp/x/line/Standard/OK_1280.gif"}}},
      {16, "status", {{"codes", {1, 2, "s3cret"}}, {"nested", {{"z", 1}, {"/tmp/x/line", 2}, {"a", {{"b", nullptr}}}}}}},
      {17, "write", {{"t", 99}, {"ev", "other"}, {"name", "a"}}},
      {18, "write", {{"s3cret-key", 1}, {"name", "a"}}},
      {19, "write", {{"/tmp/x/line/key", 1}}},
      {20, "write", {{"k\xc3\xa9y", 1}, {"ctl\x01", 2}}},
      {21, "keys", {{"count", 3}, {"keys", "s3cret"}}},
      {-5, "press", {{"key", "SchrittOkKey"}}},
      {22, "textWidth", {{"text", "not written"}}},
      {23, "snapshot", {{"name", "x"}, {"panel", {{"parts", json::array()}}}, {"png", nullptr}}},
  };
  for (const auto& e : events) {
    // Starts non-empty to show that the function appends, and that it adds nothing for a kind that
    // is not written.
    std::string direct = "unchanged";
    AppendTraceLineText(e, options, direct);
    // Must be ordered_json: a plain json would sort the keys and the bytes would differ.
    const nlohmann::ordered_json line = TraceLine(e, options);
    // The replace handler puts a replacement character where bytes are not valid UTF-8. The
    // default handler would throw at event 12.
    const std::string dumped =
        line.is_null() ? "" : line.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
    EXPECT_EQ(direct, "unchanged" + dumped) << "event at " << e.t;
    nlohmann::ordered_json fields = line;
    // The comma keeps both erasures under the one condition, since erase throws on null.
    if (!fields.is_null()) fields.erase("t"), fields.erase("ev");
    // A line with nothing besides t and ev, such as the ticks at 0 and 1, gives an empty string
    // and not an empty object.
    EXPECT_EQ(TraceLineFields(e, options),
              fields.is_null() || fields.empty() ? "" : fields.dump(-1, ' ', false, json::error_handler_t::replace))
        << "event at " << e.t;
  }
}

TEST(TraceWriter, NoOutputOfARunShowsALoginKeyOfTheDefinitions) {
  TempFolder dir;
  const auto area = dir.path() / "area";
  testing::WriteAllPictures(area, {"M1"});
  WriteFile(area / "MaterialChange" / "MaterialChange.dat",
            "[M1_Function_1]\nProgram=mstsc\nPosMode=0\nRemoteDeskTop=TRUE\nWindowName=Connect\n"
            "WindowName2=Remote*\nLoginKey=Op3rator{TAB}s3cret{ENTER}\n");
  // The operator opens the remote connection, so the login is typed; and the host happens to show the
  // same text as the step text. Neither way may it reach the trace or the storyboard.
  WriteFile(dir.path() / "s.json", R"({"fileArea": "area",
    "variables": {"parameter<.maschinenanzahl>": 1, "parameter<.maschinenbez_1>": "M1",
                  "parameter<.aufloesung>": 1280, "Ch-1.param_client<.arabisch>": false,
                  "Ch1.T_zyk_linie<.mw_schritt_am>": 1001, "Ch1.T_zyk_linie<.mw_handein>": 512,
                  "Ch1.T_zyk_linie<.mw_schritt_customer>": 0, "Ch1.T_zyk_linie<.mw_funktion>": 1,
                  "Ch1.T_zyk_linie<.mw_handein2>": 512, "Ch1.M1_T_zyk_allge<.mM1_mw_visubits>": 0},
    "desktop": {"programs": {"mstsc": {"title": "Connect", "appearsAfterMs": 300,
                                       "secondTitle": "Remote M1", "secondAfterMs": 1200}}},
    "until": 8000,
    "events": [
      {"at": 0, "call": "WerteLesen"},
      {"at": 100, "press": "SchrittFunkKey"},
      {"at": 5000, "call": "SchrittTextAnzeigen", "text": "typed Op3rator{TAB}s3cret{ENTER} by mistake"},
      {"at": 5010, "snapshot": "text"}]})");
  RunHooks hooks;
  hooks.render = [](sim::SimPanelFactory&, float, const std::string& png, std::string*) {
    WriteFile(png, "png");
    return true;
  };
  std::ostringstream out, err;
  ASSERT_EQ(RunCommand((dir.path() / "s.json").string(), (dir.path() / "out").string(), hooks, out, err), kExitOk)
      << err.str();
  const std::string trace = ReadFile(dir.path() / "out" / "trace.jsonl");
  // Together with the next check this proves that both ways were taken. Without them the searches
  // below would also pass on a run that typed and showed nothing.
  EXPECT_NE(trace.find("\"ev\":\"keys\",\"count\":"), std::string::npos) << "the login was typed\n" << trace;
  EXPECT_NE(trace.find("\"typed *** by\""), std::string::npos) << trace;
  // The two parts of the login are searched for separately, so a login hidden only in part is
  // found too.
  EXPECT_EQ(trace.find("s3cret"), std::string::npos);
  EXPECT_EQ(trace.find("Op3rator"), std::string::npos);
  const std::string html = ReadFile(dir.path() / "out" / "index.html");
  EXPECT_EQ(html.find("s3cret"), std::string::npos);
  EXPECT_EQ(html.find("Op3rator"), std::string::npos);
}

}  // namespace
}  // namespace ovrelt::simtool
