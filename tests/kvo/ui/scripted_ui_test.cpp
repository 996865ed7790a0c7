/*
 * ScriptedUi answers questions and archive choices from one queue in order. A queued answer of the
 * wrong kind throws std::logic_error. With the queue empty, questions get the default answer (true
 * until setDefaultAnswer) and the archive choice is cancelled. Every call is recorded, log lines
 * and messages included.
 */
#include "kvo/ui/scripted_ui.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace kvo {
namespace {

TEST(ScriptedUi, AnswersFromTheQueueThenDefaults) {
    ScriptedUi ui;
    ui.queueAnswer(false);
    ui.queueArchive(std::filesystem::path("/data/PKG.ZIP"));
    ui.queueAnswer(true);
    EXPECT_FALSE(ui.askYesNo("c", "q1"));
    EXPECT_EQ(ui.chooseArchive({"/data", "PKG.ZIP", "ZIP datoteka|*.ZIP", "*.ZIP"}),
              std::filesystem::path("/data/PKG.ZIP"));
    EXPECT_TRUE(ui.askOkCancel("c", "q2"));
    // All three queued answers were taken in order.
    EXPECT_EQ(ui.unusedAnswers(), 0u);
    // Queue empty: questions get the default answer, the file dialog is cancelled.
    EXPECT_TRUE(ui.askYesNo("c", "q3"));
    ui.setDefaultAnswer(false);
    EXPECT_FALSE(ui.askOkCancel("c", "q4"));
    EXPECT_EQ(ui.chooseArchive({}), std::nullopt);
    // The cancelled choice is recorded too, so two calls are found.
    const auto asked = ui.callsOf(ScriptedUi::CallKind::ChooseArchive);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].choice->proposedName, "PKG.ZIP");
}

TEST(ScriptedUi, AnswerOfTheWrongKindIsAScriptError) {
    ScriptedUi ui;
    ui.queueArchive(std::nullopt);
    // The queue head is an archive answer, so a yes/no question throws rather than skipping it.
    EXPECT_THROW(ui.askYesNo("c", "q"), std::logic_error);
    ScriptedUi other;
    other.queueAnswer(true);
    EXPECT_THROW(other.chooseArchive({}), std::logic_error);
}

TEST(ScriptedUi, RunLogFollowsAppendAndReplace) {
    ScriptedUi ui;
    // Replacing in an empty log adds the line, so the log holds three entries.
    ui.replaceLastLog("first");  // replacing in an empty log adds the line
    ui.appendLog("POPA");
    ui.replaceLastLog("POPA 50%");
    ui.appendLog("");
    EXPECT_EQ(ui.runLog(), (std::vector<std::string>{"first", "POPA 50%", ""}));
    ui.message("Napaka", "besedilo", MessageKind::Error);
    EXPECT_EQ(ui.messages(), std::vector<std::string>{"besedilo"});
    EXPECT_EQ(ui.calls().back().kind, MessageKind::Error);
    // Each of the four log calls and the one message counts as a call, five in all.
    EXPECT_EQ(ui.calls().size(), 5u);
}

}  // namespace
}  // namespace kvo
