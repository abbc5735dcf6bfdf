/*
 * Runs SchritteAnzeigen once or several times in a row and checks the key faces, the machine
 * symbol, the step text, what is visible and how much work a pass does. Between passes the control
 * remembers the step, the hand-input word, the function number and whether the keys are blank.
 * Tests therefore often make one pass to set up that memory, change a variable, file or panel
 * part, and examine the next pass. A trace mark taken in between limits the check to the events of
 * the later pass.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/stepdisplay/display_fixture.h"

namespace ovrelt {
namespace {

using fixture::AckWord;
using fixture::Line;

constexpr const char* kEmpty = "Standard\\Empty.gif";
const std::string kProg = "Standard\\OvreltSchrittleiste\\OvreltSchrittleiste_Prog_";
const std::string kReport = "###U:### ###B:false### ###F:0###SchritteAnzeigen";

std::string Face(const sim::SimParts::KeyButton& key) { return sim::PictureName(key.drawn.bild); }

// Gives the files in the order they were loaded, from the mark on, so comparing the whole list
// also catches an extra load or a changed order.
std::vector<std::string> LoadedFiles(const Line& line, std::size_t since) {
  std::vector<std::string> files;
  for (const auto& e : line.world.trace.Of("picture", since)) files.push_back(e.fields["file"].get<std::string>());
  return files;
}

TEST(SchritteAnzeigen, FirstPassShowsTheReadyOkFaceForTheScreensResolution) {
  for (Integer aufloesung : {1280, 1024, 800}) {
    SCOPED_TRACE(aufloesung);
    Line line(aufloesung);
    line.Pass(1003, 0x100);
    const std::string ok = "Standard\\OK_" + line.R + ".gif";
    EXPECT_EQ(Face(line.ok()), ok);
    EXPECT_EQ(line.ok().drawn.unten, False);
    EXPECT_EQ(line.ok().drawn.bereit, True);
    // Function number 0 is the one last chosen for: the function key keeps its designed face.
    EXPECT_EQ(line.funk().drawn.bild, nullptr);
    EXPECT_EQ(LoadedFiles(line, 0),
              (std::vector<std::string>{ok, "Standard\\MachineSymbol_M1_" + line.R + ".gif"}));
    EXPECT_TRUE(line.world.messageBoxes.shown().empty());
    EXPECT_TRUE(line.reports().empty());
  }
}

// The acknowledgement word can change while the four inputs stay the same, so it has to be read on
// every pass with an active step. Everything else follows from the inputs and is skipped when they
// are equal.
TEST(SchritteAnzeigen, AnUnchangedActiveStepCostsOneVariableReadAndNothingElse) {
  Line line;
  line.Pass(2003, 0x301, 0, 1);
  const int okRedraws = line.ok().redraws, funkRedraws = line.funk().redraws;
  const std::size_t mark = line.world.trace.Mark();
  line.Pass(2003, 0x301, 0, 1);
  auto reads = line.world.trace.Of("read", mark);
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(reads[0].fields["name"], AckWord("M2"));
  EXPECT_EQ(line.world.trace.Count("picture", mark), 0u);
  EXPECT_EQ(line.world.trace.Count("lookupText", mark), 0u);
  EXPECT_EQ(line.world.trace.Count("textWidth", mark), 0u);
  EXPECT_EQ(line.world.trace.Count("message", mark), 0u);
  EXPECT_EQ(line.ok().redraws, okRedraws);
  EXPECT_EQ(line.funk().redraws, funkRedraws);
}

// Only a hand-input word of 0 redoes the layout and colour on an unchanged pass; any other word writes
// no panel property at all.
TEST(SchritteAnzeigen, AnUnchangedPassWritesPanelPropertiesOnlyForAHandWordOfZero) {
  struct Case {
    Integer handEin, customer;
    bool redone;
  };
  // 0x013 offers no key but is not zero, and it writes nothing. It is therefore the zero word
  // itself, and not the absence of keys, that causes the repeated layout.
  for (const Case& c : {Case{0x301, 0, false}, Case{0x101, 0, false}, Case{0x013, 0, false}, Case{0x101, 1, false},
                        Case{0, 0, true}, Case{0, 1, true}}) {
    SCOPED_TRACE(testing::Message() << "HandEin " << c.handEin << ", customer " << c.customer);
    Line line;
    line.Pass(2003, c.handEin, c.customer, 1);
    int before = line.panel->propertyWrites();
    line.Pass(2003, c.handEin, c.customer, 1);
    const int second = line.panel->propertyWrites() - before;
    before = line.panel->propertyWrites();
    // A third pass shows that the cost is steady, and that the second was not just finishing work
    // left over from the first.
    line.Pass(2003, c.handEin, c.customer, 1);
    const int third = line.panel->propertyWrites() - before;
    if (c.redone) {
      EXPECT_GT(second, 0);
      EXPECT_EQ(third, second) << "the same layout and colour every pass";
    } else {
      EXPECT_EQ(second, 0);
      EXPECT_EQ(third, 0);
    }
  }
}

TEST(SchritteAnzeigen, AnAcknowledgedStepBlanksBothKeysUntilTheBitClears) {
  Line line;
  line.Pass(2003, 0x300, 0, 1);
  const std::string symbol = kProg + "1280.gif";
  ASSERT_EQ(Face(line.funk()), symbol);

  // 0x0C is 8 + 4. The word later drops to 0x04, which is still not zero, so the test shows that
  // bit 3 alone decides about the blank face.
  line.world.variables.Set(AckWord("M2"), Integer{0x0C});  // bit 3 among others
  line.Pass(2003, 0x300, 0, 1);
  for (auto* key : {&line.ok(), &line.funk()}) {
    SCOPED_TRACE(key->name);
    EXPECT_EQ(Face(*key), kEmpty);
    EXPECT_EQ(key->drawn.unten, True);
    EXPECT_EQ(key->drawn.bereit, False);
  }
  EXPECT_EQ(line.s->TastenLeer, True);

  std::size_t mark = line.world.trace.Mark();
  line.Pass(2003, 0x300, 0, 2);  // still blank; the function number moves on unseen
  EXPECT_EQ(line.world.trace.Count("picture", mark), 0u);
  EXPECT_EQ(Face(line.funk()), kEmpty);
  // The new number is stored although nothing was drawn for it. On the later pass it no longer
  // counts as changed, so the symbol has to come back because the blank face is left.
  EXPECT_EQ(line.s->FunktionNrAlt, 2);

  line.world.variables.Set(AckWord("M2"), Integer{0x04});
  line.Pass(2003, 0x300, 0, 2);
  EXPECT_EQ(line.s->TastenLeer, False);
  EXPECT_EQ(Face(line.ok()), "Standard\\OK_1280.gif");
  // Leaving the blank face gives the function key its symbol back, up and ready.
  for (auto* key : {&line.ok(), &line.funk()}) {
    SCOPED_TRACE(key->name);
    EXPECT_EQ(key->drawn.unten, False);
    EXPECT_EQ(key->drawn.bereit, True);
  }
  // Neither function 1 nor function 2 of M2 has a definition, so both lead to the same default
  // symbol.
  EXPECT_EQ(Face(line.funk()), symbol);

  mark = line.world.trace.Mark();
  line.Pass(2003, 0x300, 0, 2);
  EXPECT_EQ(line.world.trace.Count("picture", mark), 0u) << "chosen once on leaving the blank face";
  EXPECT_TRUE(line.reports().empty());
}

TEST(SchritteAnzeigen, ANewFunctionNumberDrawsTheLatchedFunctionKeyUpWithItsSymbol) {
  Line line(1024);
  // Replaces the whole definitions file that the fixture wrote; sections needed by a test must all
  // be in this text.
  line.Definitions("[M1_Function_3]\nSymbolName=Symbols\\Glue.gif\n");
  line.Gif("Symbols\\Glue_1024.gif", {40, 40});
  line.Pass(1001, 0x200, 0, 1);
  // Puts the key into the pressed state by hand, so that finding it up again below is the work of
  // the new function number.
  line.funk().SetTasteUnten(True);  // the operator opened the application
  line.funk().SetTasteBereit(True);
  line.funk().SetNeuzeichnen(True);
  line.Pass(1001, 0x200, 0, 3);
  EXPECT_EQ(Face(line.funk()), "Symbols\\Glue_1024.gif");
  EXPECT_EQ(line.funk().drawn.unten, False);
  EXPECT_EQ(line.funk().drawn.bereit, True);
}

// The key opens the definition of the step's machine, so its symbol is that machine's too.
TEST(SchritteAnzeigen, AStepOfAnotherMachineWithTheSameFunctionNumberShowsThatMachinesSymbol) {
  Line line(1024);
  line.Definitions(
      "[M1_Function_3]\nSymbolName=Symbols\\Glue.gif\n[M2_Function_3]\nSymbolName=Symbols\\Remote.gif\n");
  line.Gif("Symbols\\Glue_1024.gif", {40, 40});
  line.Gif("Symbols\\Remote_1024.gif", {42, 42});
  struct Pass {
    Integer schrittAm;
    std::vector<std::string> symbolsLoaded;
  };
  // The number stays 3 throughout, so the machine decides. Going from 1001 to 2001 loads the
  // symbol of M2, 2002 stays on that machine and loads none, and a pass without a step loads none
  // either. 1005 returns to M1 and loads its symbol again.
  const Pass passes[] = {
      {1001, {"Symbols\\Glue_1024.gif"}},
      {2001, {"Symbols\\Remote_1024.gif"}},
      {2002, {}},
      {0, {}},
      {1005, {"Symbols\\Glue_1024.gif"}},
  };
  for (const auto& pass : passes) {
    SCOPED_TRACE(pass.schrittAm);
    const std::size_t mark = line.world.trace.Mark();
    line.Pass(pass.schrittAm, 0x200, 0, 3);
    std::vector<std::string> symbols;
    // A new step also loads its machine symbol, which lies under "Standard", so only files under
    // "Symbols" are compared.
    for (const std::string& file : LoadedFiles(line, mark))
      if (file.starts_with("Symbols\\")) symbols.push_back(file);
    EXPECT_EQ(symbols, pass.symbolsLoaded);
    if (!pass.symbolsLoaded.empty()) {
      EXPECT_EQ(Face(line.funk()), pass.symbolsLoaded[0]);
      EXPECT_EQ(line.funk().drawn.unten, False);
      EXPECT_EQ(line.funk().drawn.bereit, True);
    }
  }
  EXPECT_TRUE(line.reports().empty());
}

TEST(SchritteAnzeigen, TheFunctionKeysSymbolComesFromTheDefinitionsFile) {
  struct Case {
    const char* what;
    Integer schrittAm, funktion;
    std::string face;
  };
  // The section is found from the step's machine and the function number: 1001 with 3 reads
  // [M1_Function_3], while 2001 with 3 looks for [M2_Function_3], finds none and gets the default.
  // A section without SymbolName gives the default too. A negative number keeps its sign, as in
  // [M1_Function_-2].
  const Case cases[] = {
      {"configured", 1001, 3, "Symbols\\Glue_1024.gif"},
      {"capital extension is kept", 1001, 4, "Symbols\\Glue.GIF_1024.gif"},
      {"no entry", 1001, 5, kProg + "1024.gif"},
      {"another machine's section", 2001, 3, kProg + "1024.gif"},
      {"negative number", 1001, -2, "Symbols\\Minus_1024.gif"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Line line(1024);
    line.Definitions(
        "[M1_Function_3]\nSymbolName=Symbols\\Glue.gif\n"
        "[M1_Function_4]\nSymbolName=Symbols\\Glue.GIF\n"
        "[M1_Function_5]\nProgram=calc.exe\n"
        "[M1_Function_-2]\nSymbolName=Symbols\\Minus.gif\n");
    for (const char* file : {"Symbols\\Glue_1024.gif", "Symbols\\Glue.GIF_1024.gif", "Symbols\\Minus_1024.gif"})
      line.Gif(file, {40, 40});
    line.Pass(c.schrittAm, 0x200, 0, c.funktion);
    EXPECT_EQ(Face(line.funk()), c.face);
    EXPECT_EQ(line.s->FunktionNrAlt, c.funktion);
    EXPECT_TRUE(line.world.messageBoxes.shown().empty());
    EXPECT_TRUE(line.reports().empty());
  }
}

// A missing definitions file is treated like a missing entry: the default symbol appears, with no
// message and no report.
TEST(SchritteAnzeigen, WithoutADefinitionsFileTheDefaultSymbolIsShownSilently) {
  Line line;
  std::filesystem::remove_all(line.root / "MaterialChange");
  line.Pass(1001, 0x200, 0, 7);
  EXPECT_EQ(Face(line.funk()), kProg + "1280.gif");
  EXPECT_TRUE(line.world.messageBoxes.shown().empty());
  EXPECT_TRUE(line.reports().empty());
}

TEST(SchritteAnzeigen, AMissingKeyPictureIsToldOnceAndLeavesTheKeyEmpty) {
  Line line;
  line.Remove("Standard\\OK_1280.gif");
  line.Pass(1001, 0x100);
  ASSERT_EQ(line.world.messageBoxes.shown().size(), 1u);
  EXPECT_EQ(line.world.messageBoxes.shown()[0],
            "Picture '" + line.Path("Standard\\OK_1280.gif").string() + "' can not be loaded !");
  // The failed load still counts as choosing the ready face: the key is ready but has no picture.
  // That is why the second pass does not try the file again and shows no second message.
  EXPECT_EQ(line.ok().drawn.bild, nullptr);
  EXPECT_EQ(line.ok().drawn.bereit, True);
  EXPECT_TRUE(line.reports().empty());
  line.Pass(1001, 0x100);
  EXPECT_EQ(line.world.messageBoxes.shown().size(), 1u) << "the face is not chosen again";
}

// A key statement fails while the keys change face, and its report fails too, which ends the pass there.
// The next pass draws the whole face on both keys.
TEST(SchritteAnzeigen, AFaceChangeCutShortByAFailedReportIsDrawnWholeOnTheNextPass) {
  struct Case {
    bool toBlank;
    const char* key;
    const char* member;
  };
  // Each direction fails once on the OK key and once on the function key, at different properties,
  // so the pass breaks off at different points of the face change.
  const Case cases[] = {
      {true, "SchrittOkKey", "TasteUnten"},
      {true, "SchrittFunkKey", "TastenBild"},
      {false, "SchrittOkKey", "TasteBereit"},
      {false, "SchrittFunkKey", "TasteUnten"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.toBlank ? "to blank, " : "to ready, ") << c.key << "." << c.member);
    Line line;
    line.Pass(2003, 0x300, 0, 1);
    line.world.variables.Set(AckWord("M2"), Integer{8});
    // To reach the change from blank to ready, the keys must first be drawn blank by a full pass;
    // only then is the bit cleared.
    if (!c.toBlank) {
      line.Pass(2003, 0x300, 0, 1);
      line.world.variables.Set(AckWord("M2"), Integer{0});
    }
    sim::SimParts::KeyButton& failing = line.panel->key(c.key);
    failing.fail.members.insert(c.member);
    // Makes the next report fail, once. Without it the failed key statement would just be reported
    // and the pass would go on to its end.
    line.world.failures.Add({"ErrMessage", "", 429, "ActiveX component can't create object", 1});
    EXPECT_THROW(line.Pass(2003, 0x300, 0, 1), ReportFailure);
    failing.fail.members.clear();

    // The inputs are the same as in the broken pass, so the keys can only be completed if the
    // unfinished change was not remembered as done.
    line.Pass(2003, 0x300, 0, 1);
    const std::string okFace = c.toBlank ? kEmpty : "Standard\\OK_1280.gif";
    const std::string funkFace = c.toBlank ? kEmpty : kProg + "1280.gif";
    EXPECT_EQ(Face(line.ok()), okFace);
    EXPECT_EQ(Face(line.funk()), funkFace);
    for (auto* key : {&line.ok(), &line.funk()}) {
      SCOPED_TRACE(key->name);
      EXPECT_EQ(key->drawn.unten, c.toBlank ? True : False);
      EXPECT_EQ(key->drawn.bereit, c.toBlank ? False : True);
    }
  }
}

TEST(SchritteAnzeigen, AnAcknowledgementWordThatCannotBeReadBlanksTheKeys) {
  struct Case {
    const char* what;
    Integer schrittAm;
    bool scriptFailure;
  };
  // The first case fails one read of a variable that exists. The second asks for machine 3, for
  // which the fixture sets no acknowledgement word. Both must end in the blank face with exactly
  // one report.
  const Case cases[] = {
      {"server failure", 2003, true},
      {"unknown variable of a machine never read", 3001, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Line line;
    if (c.scriptFailure) line.world.failures.Add({"ReadVariable", AckWord("M2"), 5, "Server down", 1});
    line.Pass(c.schrittAm, 0x300);
    EXPECT_EQ(line.s->TastenLeer, True);
    EXPECT_EQ(Face(line.ok()), kEmpty);
    EXPECT_EQ(Face(line.funk()), kEmpty);
    ASSERT_EQ(line.reports().size(), 1u);
    EXPECT_EQ(line.reports()[0].text, kReport);
  }
}

TEST(SchritteAnzeigen, AMachineNumberAboveFiveIsReportedOnEveryPass) {
  Line line;
  line.Pass(2003, 0x100);
  ASSERT_EQ(line.s->SchrittTextStr, "3:Heat the mould");
  const PicturePtr machine = line.panel->image("MaschinenSym").picture;

  std::size_t before = line.reports().size();
  for (int pass = 0; pass < 3; ++pass) {
    SCOPED_TRACE(pass);
    // 6001 means machine 6. The reported number 9 is Visual Basic's "Subscript out of range".
    line.Pass(6001, 0x100);
    EXPECT_GT(line.reports().size(), before);
    for (std::size_t i = before; i < line.reports().size(); ++i) {
      EXPECT_EQ(line.reports()[i].number, 9);
      EXPECT_EQ(line.reports()[i].text, kReport);
    }
    // Moves the start forward, so that each pass has to add reports of its own.
    before = line.reports().size();
    EXPECT_EQ(Face(line.ok()), kEmpty);
    EXPECT_EQ(Face(line.funk()), kEmpty);
  }
  // The step is stored as handled although it failed, and yet the reports come again on later
  // passes. The symbol and the text of step 2003 stay, because nothing valid replaced them.
  EXPECT_EQ(line.s->SchrittAmAlt, 6001);
  EXPECT_EQ(line.panel->image("MaschinenSym").picture, machine);
  EXPECT_EQ(line.s->SchrittTextStr, "3:Heat the mould");
}

TEST(SchritteAnzeigen, ANewStepShowsItsMachineSymbolAndText) {
  struct Case {
    Integer schrittAm;
    std::string key, text, machineFile;
    fixture::Size machine;
  };
  // 2003 splits into machine 2 and step 3, and 1000 into machine 1 and step 0. Step 0 is a real
  // step with its own text, unlike a SchrittAm of 0, which means that no step is active.
  const Case cases[] = {
      {2003, "@MaterialChange.M2.3", "3:Heat the mould", "Standard\\MachineSymbol_M2_1280.gif", fixture::kMachine2},
      {1000, "@MaterialChange.M1.0", "0:Start", "Standard\\MachineSymbol_M1_1280.gif", fixture::kMachine1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.schrittAm);
    Line line;
    line.Pass(c.schrittAm, 0);
    auto& sym = line.panel->image("MaschinenSym");
    auto& box = line.panel->pictureBox("MaschinenPic");
    EXPECT_EQ(sim::PictureName(sym.picture), c.machineFile);
    // The symbol is centred in its box after conversion to twips: the M2 picture is 32 by 52
    // pixels, so 480 by 780 twips, and half of the remaining space goes to each side.
    EXPECT_FLOAT_EQ(sym.left, (box.width - static_cast<Single>(c.machine.w) * 15) / 2);
    EXPECT_FLOAT_EQ(sym.top, (box.height - static_cast<Single>(c.machine.h) * 15) / 2);
    auto lookups = line.world.trace.Of("lookupText");
    ASSERT_EQ(lookups.size(), 1u);
    EXPECT_EQ(lookups[0].fields["key"], c.key);
    EXPECT_EQ(line.s->SchrittTextStr, c.text);
    EXPECT_EQ(line.panel->textLine(1).text, c.text);
    EXPECT_EQ(line.s->SchrittAmAlt, c.schrittAm);
  }
}

TEST(SchritteAnzeigen, PanelPartsAreMadeVisibleOnlyWhenComingFromHidden) {
  Line line;
  auto shown = [&] {
    return std::vector<Boolean>{line.panel->pictureBox("MaschinenPic").visible,
                                line.panel->pictureBox("SchrittHandPic").visible,
                                line.panel->pictureBox("SchrittTextPic").visible, line.panel->line("Line1").visible,
                                line.panel->line("Line2").visible};
  };
  const std::vector<Boolean> all(5, True);
  line.Pass(2003, 0x100);
  EXPECT_EQ(shown(), all);

  // Hidden by hand while a step is active. The change from step 3 to step 4 updates the text but
  // must not show this part again, since the control was not coming from the hidden state.
  line.panel->pictureBox("MaschinenPic").visible = False;
  line.Pass(2004, 0x100);
  EXPECT_EQ(line.panel->pictureBox("MaschinenPic").visible, False);
  EXPECT_EQ(line.s->SchrittTextStr, "4:Fill");
  // Both steps belong to M2, so the machine symbol is loaded for each new step and not just for a
  // new machine.
  EXPECT_EQ(line.world.trace.Count("picture"), 3u) << "OK face, then the machine symbol for each step";
}

TEST(SchritteAnzeigen, NoActiveStepHidesThePanelOnEveryPass) {
  Line line;
  line.Pass(2003, 0x301);
  auto parts = [&] {
    return std::vector<Control*>{&line.panel->pictureBox("MaschinenPic"), &line.panel->pictureBox("SchrittTextPic"),
                                 &line.ok(),
                                 &line.funk(),
                                 &line.panel->pictureBox("SchrittHandPic"),
                                 &line.panel->line("Line1"),
                                 &line.panel->line("Line2")};
  };
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    // Everything is shown again by hand before each pass, so the second round proves that hiding
    // is repeated even when the step was already 0.
    for (Control* part : parts()) part->SetVisible(True);
    line.Pass(0, 0x301);  // the keys that the redraw offers are hidden again in the same pass
    for (Control* part : parts()) EXPECT_EQ(part->Visible(), False);
    EXPECT_EQ(line.s->SchrittAmAlt, 0);
    // Zero is stored although the word passed in was 0x301. The next active step with 0x301
    // therefore counts as a changed word, and the keys are laid out and offered again.
    EXPECT_EQ(line.s->HandEinAlt, 0);
  }
  line.Pass(2003, 0x301);
  EXPECT_EQ(line.panel->pictureBox("MaschinenPic").visible, True);
  EXPECT_EQ(line.ok().visible, True);
  EXPECT_TRUE(line.reports().empty());
}

}  // namespace
}  // namespace ovrelt
