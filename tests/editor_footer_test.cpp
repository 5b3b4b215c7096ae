// The footer: stepping through presets, the two menus, saving, and that nothing it opens outlives it.
// Needs a display (the failure message, the menus and the dialog are windows).
#include "EditorTestSupport.h"
#include "FactoryBank.h"
#include "FooterComponent.h"
#include "ProcessorTestSupport.h"

#include <algorithm>

namespace
{
// One menu item reduced to what the tests compare. Equality needs all four fields to match, so an
// expected list catches a wrong tick or a wrongly disabled entry as well as a wrong label.
struct MenuLine
{
    int id;
    juce::String text;
    bool enabled, ticked;
    bool operator==(const MenuLine& o) const
    {
        return id == o.id && text == o.text && enabled == o.enabled && ticked == o.ticked;
    }
};

// GoogleTest finds this by argument-dependent lookup and uses it when an EXPECT_EQ on MenuLine
// values fails, printing for example: 3 "Pad 10" ticked. Without it the failure would show only
// raw bytes.
void PrintTo(const MenuLine& line, std::ostream* os)
{
    *os << line.id << " \"" << line.text << "\"" << (line.enabled ? "" : " disabled")
        << (line.ticked ? " ticked" : "");
}

// Lists the menu's top-level items in order. The iterator is not asked to recurse, so a submenu
// shows up only as its header item and a separator as id 0 with empty text, as the configuration
// menu's expected list shows.
std::vector<MenuLine> linesOf(const juce::PopupMenu& menu)
{
    std::vector<MenuLine> lines;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        lines.push_back({item.itemID, item.text, item.isEnabled, item.isTicked});
    }
    return lines;
}

// The preset menu's own items: the category submenus and the separator are left out (see
// submenusOf).
std::vector<MenuLine> presetLinesOf(const juce::PopupMenu& menu)
{
    std::vector<MenuLine> lines;
    // Dropping id 0 removes both separators and the category headers. What is left is the save
    // entry (id 1) and the user's presets, which are numbered from 2.
    for (const auto& line : linesOf(menu))
        if (line.id != 0)
            lines.push_back(line);
    return lines;
}

// The submenus by name, each with its lines.
std::vector<std::pair<MenuLine, std::vector<MenuLine>>> submenusOf(const juce::PopupMenu& menu)
{
    // Only one level is read: each header is paired with the top-level lines of its own submenu.
    std::vector<std::pair<MenuLine, std::vector<MenuLine>>> submenus;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.subMenu != nullptr)
            submenus.push_back(
                {{item.itemID, item.text, item.isEnabled, item.isTicked}, linesOf(*item.subMenu)});
    }
    return submenus;
}

const std::vector<quorvastine::FactoryPreset>& factoryPresets()
{
    return quorvastine::FactoryBank::get().getPresets();
}

// Runs before the framework opens the display.
struct BareXServer
{
    // Declared as the fixture's first member, so it is built before juceInit. Members are
    // constructed in declaration order, and that puts the atoms in place before the framework
    // opens the display.
    BareXServer() { makeWindowManagerAtoms(); }
};

struct FooterTest : ::testing::Test
{
    // The body runs after every member is built, so the folder exists and the processor saves and
    // lists presets there before any footer is made.
    FooterTest()
    {
        // createTempFile only picks an unused name; the directory is created here.
        folder.createDirectory();
        processor.presetsFolder = folder;
    }
    ~FooterTest() override { folder.deleteRecursively(); }

    // Saves the current sound as a preset whose "note_0" tells it apart; the name stays "Init".
    void writePreset(const juce::String& name, float note)
    {
        setParameter(processor, "note_0", note);
        // An ASSERT inside a helper returns from the helper only. The test goes on, but it is
        // marked as failed.
        ASSERT_TRUE(processor.savePreset(folder.getChildFile(name)));
        // Puts back "Init" and a note_0 of 48. Each test then starts from a name and a sound that
        // match none of the presets written with 40, 50 or 60.
        processor.currentPresetName = "Init";
        setParameter(processor, "note_0", 48);
    }

    FooterComponent& makeFooter()
    {
        // The fixture owns the footer so that a test can destroy it mid-test with footer.reset()
        // and check what closes with it. A second call builds the new footer before the old one is
        // released.
        footer = std::make_unique<FooterComponent>(processor);
        return *footer;
    }

    // Reads the parameter in its own units, not 0 to 1; that is why tests compare against values
    // such as 40 or 11000.
    float value(const char* id) { return processor.parameters.getRawParameterValue(id)->load(); }

    BareXServer display;
    juce::ScopedJuceInitialiser_GUI juceInit;
    TemporaryHome home;
    QuorvastineAudioProcessor processor;
    // A unique path per fixture, so tests do not see each other's presets.
    juce::File folder = juce::File::createTempFile("quorvastine-presets");
    std::unique_ptr<FooterComponent> footer;
};
} // namespace

TEST_F(FooterTest, SteppingGoesThroughTheBankThenTheUsersPresetsAndWraps)
{
    writePreset("A", 40);
    writePreset("B", 50);
    writePreset("C", 60);
    auto& f = makeFooter();
    // The user's presets are listed in name order: A, B, C.
    ASSERT_EQ(f.getPresetNames(), juce::StringArray({"A", "B", "C"}));
    const auto& bank = factoryPresets();
    // At least two bank presets are needed so that first and second differ and the step from first
    // to second means something.
    ASSERT_GE(bank.size(), 2u);
    const auto first = bank.front().getPath(), second = bank[1].getPath(), last = bank.back().getPath();

    // From a preset (a user's name, or a factory "Category/Name"), one step, to a preset.
    struct Step
    {
        juce::String from;
        int direction;
        juce::String to;
    };
    // Together these steps trace one cycle: bank presets in order, then the user's presets, then
    // back to the bank. For example, C +1 goes to the bank's first preset, A -1 to the bank's
    // last, and last +1 to A. From "Init", which is in neither list, both directions land on the
    // bank's first preset.
    for (const auto& step : {Step{"B", 1, "C"}, Step{"B", -1, "A"}, Step{"C", 1, first}, Step{first, -1, "C"},
                             Step{first, 1, second}, Step{"A", -1, last}, Step{last, 1, "A"},
                             Step{"Init", 1, first}, Step{"Init", -1, first}})
    {
        // A factory path sets that preset's display name and its path. A user's name is not found
        // in the bank, so it stands as the name, with an empty factory path.
        const auto* from = quorvastine::FactoryBank::get().find(step.from);
        processor.currentPresetName = from != nullptr ? from->name : step.from;
        processor.currentFactoryPreset = from != nullptr ? from->getPath() : juce::String();
        (step.direction > 0 ? f.nextButton : f.previousButton).onClick();

        const auto* to = quorvastine::FactoryBank::get().find(step.to);
        const auto toName = to != nullptr ? to->name : step.to;
        EXPECT_EQ(processor.currentPresetName, toName) << step.from << " " << step.direction;
        EXPECT_EQ(processor.currentFactoryPreset, to != nullptr ? step.to : juce::String());
        EXPECT_EQ(f.presetButton.getButtonText(), toName);
        if (to == nullptr)
        {
            // A user preset really loaded only if note_0 matches what writePreset stored for that
            // name.
            EXPECT_EQ(value("note_0"), step.to == "A" ? 40.0f : (step.to == "B" ? 50.0f : 60.0f));
        }
    }
}

TEST_F(FooterTest, WithNoUserPresetsTheBankIsStillThere)
{
    auto& f = makeFooter();
    EXPECT_TRUE(f.getPresetNames().isEmpty());

    f.nextButton.onClick();
    // Next from the initial state lands on the bank's first preset, and previous from there wraps
    // to the bank's last, even with no user presets in the cycle.
    EXPECT_EQ(processor.currentFactoryPreset, factoryPresets().front().getPath());
    f.previousButton.onClick();
    EXPECT_EQ(processor.currentFactoryPreset, factoryPresets().back().getPath());
    EXPECT_EQ(f.presetButton.getButtonText(), factoryPresets().back().name);

    // Built with fromUTF8 because the literal holds UTF-8 bytes; a plain literal would not be
    // decoded as UTF-8.
    const auto save = juce::String::fromUTF8("SAVE PRESET\xe2\x80\xa6");
    // The category submenus are still in the menu, but presetLinesOf leaves them out, so only the
    // save entry remains.
    EXPECT_EQ(presetLinesOf(f.createPresetMenu()), (std::vector<MenuLine>{{1, save, true, false}}));
}

TEST_F(FooterTest, BankMenuHasASubmenuPerCategoryTicksTheCurrentAndSavesACopyToTheUser)
{
    writePreset("Mine", 40);
    auto& f = makeFooter();
    const auto& bank = quorvastine::FactoryBank::get();
    // A preset from the middle of the bank, so neither end of the list is what gets checked.
    const auto& chosen = factoryPresets()[factoryPresets().size() / 2];

    // Before: nothing ticked, one submenu per category in the bank's order, each with its presets.
    auto submenus = submenusOf(f.createPresetMenu());
    ASSERT_EQ((int)submenus.size(), bank.getCategories().size());
    int chosenId = 0;
    for (size_t c = 0; c < submenus.size(); ++c)
    {
        const auto& [header, lines] = submenus[c];
        // Each header is its category's name upper-cased, and the headers come in the bank's
        // category order.
        EXPECT_EQ(header.text, bank.getCategories()[(int)c].toUpperCase());
        EXPECT_FALSE(header.ticked);
        for (const auto& line : lines)
        {
            EXPECT_FALSE(line.ticked);
            // Each line's text is a preset name; joined with its category as "Category/Name", it
            // must find a bank preset.
            const auto* preset = bank.find(bank.getCategories()[(int)c] + "/" + line.text);
            ASSERT_NE(preset, nullptr) << line.text;
            // find returns a pointer into the same bank list that factoryPresets() reads, so
            // comparing addresses identifies the chosen preset.
            if (preset == &chosen)
                chosenId = line.id;
        }
    }
    ASSERT_NE(chosenId, 0);

    // Choosing one loads it: its name on the button, ticked in its submenu, the submenu ticked.
    f.presetMenuItemChosen(chosenId);
    EXPECT_EQ(processor.currentFactoryPreset, chosen.getPath());
    EXPECT_EQ(f.presetButton.getButtonText(), chosen.name);
    const auto menu = f.createPresetMenu();
    submenus = submenusOf(menu);
    for (size_t c = 0; c < submenus.size(); ++c)
    {
        const auto& [header, lines] = submenus[c];
        EXPECT_EQ(header.ticked, bank.getCategories()[(int)c] == chosen.category);
        for (const auto& line : lines)
            EXPECT_EQ(line.ticked, line.id == chosenId) << line.text;
    }
    // Index 1 is the user's "Mine", right after the save entry; it must not be ticked while a
    // factory preset is current.
    EXPECT_FALSE(presetLinesOf(menu)[1].ticked) << "the user's preset";

    // Saving proposes its name in the user's folder; the copy is the user's from then on.
    EXPECT_EQ(f.getSaveDialogStart(), folder.getChildFile(chosen.name + ".qpst"));
    f.savePresetAs(f.getSaveDialogStart());
    EXPECT_TRUE(folder.getChildFile(chosen.name + ".qpst").existsAsFile());
    EXPECT_TRUE(processor.currentFactoryPreset.isEmpty());
    EXPECT_EQ(f.getSaveDialogStart(), folder);
    for (const auto& [header, lines] : submenusOf(f.createPresetMenu()))
        EXPECT_FALSE(header.ticked);
    const auto lines = presetLinesOf(f.createPresetMenu());
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [&chosen](const MenuLine& line)
                            { return line.text == chosen.name && line.ticked; }));
}

TEST_F(FooterTest, PresetMenuTicksTheCurrentPresetAndANewSave)
{
    writePreset("Pad 10", 40);
    writePreset("Pad 2", 50);
    auto& f = makeFooter();
    processor.currentPresetName = "Pad 10";

    const auto save = juce::String::fromUTF8("SAVE PRESET\xe2\x80\xa6");
    // "Pad 2" comes before "Pad 10", so numbers in names are ordered by value, not character by
    // character. The tick follows currentPresetName.
    EXPECT_EQ(presetLinesOf(f.createPresetMenu()),
              (std::vector<MenuLine>{
                  {1, save, true, false}, {2, "Pad 2", true, false}, {3, "Pad 10", true, true}}));

    f.presetMenuItemChosen(2);
    EXPECT_EQ(processor.currentPresetName, "Pad 2");
    EXPECT_EQ(f.presetButton.getButtonText(), "Pad 2");
    EXPECT_EQ(value("note_0"), 50.0f);

    // A preset removed since the list was made loads nothing and leaves the name.
    ASSERT_TRUE(folder.getChildFile("Pad 10.qpst").deleteFile());
    f.presetMenuItemChosen(3);
    EXPECT_EQ(processor.currentPresetName, "Pad 2");
    EXPECT_EQ(f.presetButton.getButtonText(), "Pad 2");
    // Written again for the final list check. The next line puts back "Pad 2" as the current name,
    // since the footer showed it.
    ASSERT_TRUE(processor.savePreset(folder.getChildFile("Pad 10")));
    processor.currentPresetName = "Pad 2";

    // The ".pad" extension is replaced, not kept: the file is "Warm Pad.qpst" and the menu entry
    // is "Warm Pad". The new save sorts last as id 4 and is the only one ticked.
    f.savePresetAs(folder.getChildFile("Warm Pad.pad"));
    EXPECT_TRUE(folder.getChildFile("Warm Pad.qpst").existsAsFile());
    EXPECT_EQ(f.presetButton.getButtonText(), "Warm Pad");
    EXPECT_EQ(presetLinesOf(f.createPresetMenu()), (std::vector<MenuLine>{{1, save, true, false},
                                                                          {2, "Pad 2", true, false},
                                                                          {3, "Pad 10", true, false},
                                                                          {4, "Warm Pad", true, true}}));
}

TEST_F(FooterTest, ConfigurationMenuResetsRevealsAndShowsTheVersion)
{
    auto& f = makeFooter();
    // The ids skip 5 and 9 at the separators, and configMenuItemChosen takes ids, not positions.
    // The information line, RESET TUNING with 12-TET loaded, and UNDO and REDO with nothing to
    // undo are all disabled.
    EXPECT_EQ(linesOf(f.createConfigMenu()),
              (std::vector<MenuLine>{{1, "RESET TO DEFAULT VALUES", true, false},
                                     {2, "SHOW PRESETS FOLDER", true, false},
                                     {3, "SHOW PREFERENCES FILE", true, false},
                                     {4, "Polvane Works Quorvastine version 1.2.0", false, false},
                                     {0, "", true, false},
                                     {6, juce::String::fromUTF8("LOAD TUNING\xe2\x80\xa6"), true, false},
                                     {7, "RESET TUNING", false, false},
                                     {8, "TUNING: 12-TET", false, false},
                                     {0, "", true, false},
                                     {10, "UNDO", false, false},
                                     {11, "REDO", false, false}}));

    // RESET sets the defaults and keeps the name on the button.
    processor.currentPresetName = "Dark";
    f.presetButton.setButtonText("Dark");
    setParameter(processor, "filter_cut", 500);
    const auto partials = snapshotOf(processor).amplitudes;
    // Id 1 is RESET. filter_cut goes back to 11000, while the preset name and the partials'
    // amplitudes are left as they were.
    f.configMenuItemChosen(1);
    EXPECT_EQ(value("filter_cut"), 11000.0f);
    EXPECT_EQ(f.presetButton.getButtonText(), "Dark");
    EXPECT_EQ(processor.currentPresetName, "Dark");
    EXPECT_EQ(snapshotOf(processor).amplitudes, partials);

    // SHOW PREFERENCES FILE tells the editor; the information line does nothing.
    struct Counter : juce::ChangeListener
    {
        void changeListenerCallback(juce::ChangeBroadcaster*) override { ++calls; }
        int calls = 0;
    } counter;
    f.broadcaster.addChangeListener(&counter);
    f.configMenuItemChosen(4);
    f.configMenuItemChosen(0);
    // Gives any change message from ids 4 and 0 time to arrive, so a count of 0 means none was
    // sent.
    runMessageLoop(50);
    EXPECT_EQ(counter.calls, 0);
    f.configMenuItemChosen(3);
    // Exactly one callback: SHOW PREFERENCES FILE sends a single change message.
    EXPECT_TRUE(runMessageLoopUntil([&counter] { return counter.calls > 0; }));
    EXPECT_EQ(counter.calls, 1);
    f.broadcaster.removeChangeListener(&counter);
}

TEST_F(FooterTest, ConfigurationMenuLoadsResetsAndNamesTheTuning)
{
    const auto scale = folder.getChildFile("just.scl");
    const auto mapping = folder.getChildFile("a432.kbm");
    const auto broken = folder.getChildFile("broken.scl");
    ASSERT_TRUE(scale.replaceWithText(justScaleText("just")));
    ASSERT_TRUE(mapping.replaceWithText("0\n0\n127\n60\n69\n432.0\n0\n"));
    // A scale file that declares more notes than it lists, so loading it has to fail.
    ASSERT_TRUE(broken.replaceWithText("broken\n2\n3/2\n"));

    // The chooser hands over a scale with its mapping: the menu names them and offers the reset.
    auto& f = makeFooter();
    // The mapping comes first in the list. The name still reads scale then mapping, so the
    // chooser's order does not matter.
    f.loadTuningFiles({mapping, scale});
    EXPECT_EQ(processor.getTuningName(), "just + a432");
    // The same message slot reports failed tuning loads, so it must stay empty after a good load.
    EXPECT_EQ(f.getSaveFailureMessage(), nullptr);
    auto lines = linesOf(f.createConfigMenu());
    ASSERT_EQ(lines.size(), 11u);
    // Index 6 is RESET TUNING, after the four top lines, a separator and LOAD TUNING. It is
    // enabled now that a tuning other than 12-TET is loaded.
    EXPECT_EQ(lines[6], (MenuLine{7, "RESET TUNING", true, false}));
    EXPECT_EQ(lines[7], (MenuLine{8, "TUNING: just + a432", false, false}));

    // A bad file keeps the tuning and says why.
    f.loadTuningFiles({broken});
    EXPECT_EQ(processor.getTuningName(), "just + a432");
    auto* message = f.getSaveFailureMessage();
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->getDescription().contains("not loaded"));
    // The message names the file that failed, so the user can tell which file of a selection was
    // refused.
    EXPECT_TRUE(message->getDescription().contains("broken.scl")) << message->getDescription();

    // The information line does nothing; RESET TUNING goes back to 12-TET.
    f.configMenuItemChosen(8);
    EXPECT_EQ(processor.getTuningName(), "just + a432");
    f.configMenuItemChosen(7);
    EXPECT_EQ(processor.getTuningName(), "12-TET");
    EXPECT_EQ(linesOf(f.createConfigMenu())[6], (MenuLine{7, "RESET TUNING", false, false}));

    // LOAD TUNING... opens a file dialog that closes with the footer.
    footer.reset();
    juce::Component window;
    window.setBounds(0, 0, 900, 100);
    window.addToDesktop(0);
    window.setVisible(true);
    auto& desktop = juce::Desktop::getInstance();
    const auto windows = desktop.getNumComponents();
    auto& g = makeFooter();
    // The footer sits in a window on the desktop; only then does the dialog it opens count as a
    // new desktop component.
    g.setBounds(4, 4, 892, 83);
    window.addAndMakeVisible(g);
    g.configMenuItemChosen(6);
    EXPECT_TRUE(runMessageLoopUntil([&] { return desktop.getNumComponents() > windows; }));
    footer.reset();
    // Waits, with no check of its own; the next line fails if the dialog's window outlives the
    // footer.
    runMessageLoopUntil([&] { return desktop.getNumComponents() == windows; });
    EXPECT_EQ(desktop.getNumComponents(), windows);
    EXPECT_EQ(juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    // Closing the dialog unanswered loads nothing.
    EXPECT_EQ(processor.getTuningName(), "12-TET");
}

TEST_F(FooterTest, SavingOverAPresetAsksFirstHoweverTheNameIsTyped)
{
    writePreset("Alpha", 40);
    auto& f = makeFooter();
    const auto alpha = folder.getChildFile("Alpha.qpst");
    const auto original = alpha.loadFileAsString();
    setParameter(processor, "note_0", 60);

    // What the save dialog hands over, with and without the extension: each asks, and only a yes
    // replaces the preset.
    for (const juce::String typed : {"Alpha", "Alpha.qpst"})
    {
        for (const int answer : {0, 1})
        {
            // Restores the preset, so each round starts from the same file whatever the previous
            // answer did.
            ASSERT_TRUE(alpha.replaceWithText(original));
            processor.currentPresetName = "Init";
            f.presetButton.setButtonText("Init");

            f.saveChosenFile(folder.getChildFile(typed));
            auto* question = f.getReplaceQuestion();
            ASSERT_NE(question, nullptr) << typed;
            EXPECT_TRUE(question->isCurrentlyModal()) << typed;
            EXPECT_TRUE(question->getDescription().contains("\"Alpha\" already exists")) << typed;
            // The question uses the footer's look and feel, not the default one.
            EXPECT_EQ(&question->getLookAndFeel(), &f.getLookAndFeel());
            EXPECT_EQ(alpha.loadFileAsString(), original) << typed; // nothing written while it asks

            // Answers the question as a click would, with 1 meaning replace. The result is applied
            // through the message loop, so the next line waits for it.
            question->exitModalState(answer);
            EXPECT_TRUE(runMessageLoopUntil([&f] { return f.getReplaceQuestion() == nullptr; })) << typed;
            // The file is unchanged exactly when the answer was no; a yes writes the new sound,
            // with note_0 at 60.
            EXPECT_EQ(alpha.loadFileAsString() == original, answer == 0) << typed << " " << answer;
            EXPECT_EQ(processor.currentPresetName, answer == 0 ? "Init" : "Alpha") << typed;
            EXPECT_EQ(f.presetButton.getButtonText(), processor.currentPresetName) << typed;
            // Typing the extension must not add it a second time.
            EXPECT_FALSE(folder.getChildFile("Alpha.qpst.qpst").exists());
        }
    }
    // Id 2 is the first and only user preset, Alpha; loading it shows what the last yes wrote.
    f.presetMenuItemChosen(2);
    EXPECT_EQ(value("note_0"), 60.0f); // the replaced preset holds the new sound

    // A new name is saved at once.
    f.saveChosenFile(folder.getChildFile("Beta"));
    EXPECT_EQ(f.getReplaceQuestion(), nullptr);
    EXPECT_TRUE(folder.getChildFile("Beta.qpst").existsAsFile());
    EXPECT_EQ(f.getPresetNames(), juce::StringArray({"Alpha", "Beta"}));

    // The question goes with the footer, unanswered.
    const auto beta = folder.getChildFile("Beta.qpst").loadFileAsString();
    setParameter(processor, "note_0", 70);
    // "Beta.qpst" names an existing preset, so a question is opened and nothing is written until
    // it is answered.
    f.saveChosenFile(folder.getChildFile("Beta.qpst"));
    ASSERT_NE(f.getReplaceQuestion(), nullptr);
    footer.reset();
    EXPECT_TRUE(runMessageLoopUntil(
        [] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));
    // Destroying the footer dismissed the question without a yes, so Beta still holds the sound it
    // was saved with.
    EXPECT_EQ(folder.getChildFile("Beta.qpst").loadFileAsString(), beta);
}

TEST_F(FooterTest, FailedSaveKeepsNameAndListAndSaysSo)
{
    writePreset("A", 40);
    auto& f = makeFooter();
    processor.currentPresetName = "A";
    f.presetButton.setButtonText("A");

    // A folder that cannot exist: its parent is a file.
    const auto blocker = folder.getChildFile("not a folder");
    ASSERT_TRUE(blocker.replaceWithText("x"));
    const auto target = blocker.getChildFile("Lost");
    f.savePresetAs(target);

    EXPECT_EQ(processor.currentPresetName, "A");
    EXPECT_EQ(f.presetButton.getButtonText(), "A");
    EXPECT_EQ(f.getPresetNames(), juce::StringArray({"A"}));

    auto* message = f.getSaveFailureMessage();
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->isCurrentlyModal());
    EXPECT_TRUE(message->getDescription().contains("not saved"));
    // The message shows the full path with ".qpst" added, the file that the save attempted.
    EXPECT_TRUE(message->getDescription().contains(target.withFileExtension("qpst").getFullPathName()));

    // The message goes with the footer.
    footer.reset();
    EXPECT_TRUE(runMessageLoopUntil(
        [] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));
}

TEST_F(FooterTest, OpenMenusAndTheSaveDialogCloseWithTheFooter)
{
    writePreset("A", 40);
    juce::Component window;
    window.setBounds(0, 0, 900, 100);
    window.addToDesktop(0);
    window.setVisible(true);
    // Menus close by themselves when no window of the process has the focus.
    window.setWantsKeyboardFocus(true);
    ASSERT_TRUE(runMessageLoopUntil([&window] { return window.isShowing(); }));
    window.grabKeyboardFocus();
    runMessageLoopUntil([&window] { return window.hasKeyboardFocus(true); });
    auto& desktop = juce::Desktop::getInstance();
    const auto windows = desktop.getNumComponents();

    // Case 0 opens the preset menu, case 1 the configuration menu, and case 2 the save dialog
    // through the preset menu's id 1.
    for (int what = 0; what < 3; ++what)
    {
        auto& f = makeFooter();
        f.setBounds(4, 4, 892, 83);
        window.addAndMakeVisible(f);
        if (what == 0)
            f.presetButton.onClick();
        else if (what == 1)
            f.configButton.onClick();
        else
            f.presetMenuItemChosen(1); // the save dialog
        EXPECT_TRUE(runMessageLoopUntil([&] { return desktop.getNumComponents() > windows; })) << what;
        runMessageLoop(50); // a menu that closes by itself does so within this

        // The window closes while the menu or the dialog is open.
        EXPECT_GT(desktop.getNumComponents(), windows) << what;
        footer.reset();
        runMessageLoopUntil([&] { return desktop.getNumComponents() == windows; });
        EXPECT_EQ(desktop.getNumComponents(), windows) << what;
        EXPECT_EQ(juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0) << what;
        // Nothing was loaded or saved, so the name stays as writePreset left it.
        EXPECT_EQ(processor.currentPresetName, "Init");
    }
}

TEST_F(FooterTest, LayoutNumbers)
{
    juce::Component parent;
    parent.setBounds(0, 0, 900, 700);
    auto& f = makeFooter();
    parent.addAndMakeVisible(f);
    f.setBounds(4, 613, 892, 83);

    // The three buttons span 316 to 576 in a footer 892 wide: (316 + 576) / 2 = 446, half of 892,
    // so the group is centred.
    EXPECT_EQ(f.previousButton.getX(), 316);
    EXPECT_EQ(f.nextButton.getRight(), 576);
    EXPECT_LT(f.previousButton.getRight(), f.presetButton.getX());
    EXPECT_LT(f.presetButton.getRight(), f.nextButton.getX());
    for (auto* button : {&f.previousButton, &f.presetButton, &f.nextButton})
    {
        EXPECT_NEAR(button->getHeight(), 28, 1); // centred on whole pixels
        // 83 / 2 is 41 in integer division; the one-pixel tolerance allows for rounding to whole
        // pixels.
        EXPECT_NEAR(button->getBounds().getCentreY(), 83 / 2, 1);
    }
    // Areas in the footer's own coordinates, so they hold however the parent places the footer.
    EXPECT_EQ(f.wordmarkArea, juce::Rectangle<float>(654, 29, 222, 24));
    EXPECT_EQ(f.emblemArea, juce::Rectangle<float>(24, 26, 70, 30));
    // The config button is the previous button shrunk by 2 on each side and moved 40 left. With
    // the previous button at x 316, it starts at 316 + 2 - 40 = 278.
    EXPECT_EQ(f.configButton.getBounds(), f.previousButton.getBounds().reduced(2).translated(-40, 0));
}
