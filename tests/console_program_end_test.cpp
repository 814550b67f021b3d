/*
 * Checks how a program's end is derived from what was thrown, and which text each failure number
 * has. Failures and breaks travel as exceptions: endOf runs a callable, catches whatever it throws
 * and hands it to programEndOf, and the tests look at the kind and number that come back.
 */
#include "console/program_end.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string_view>

namespace {

TEST(FailureMessages, EveryNumberHasItsTextAndAnyOtherIsUnprintable) {
    const std::pair<int, std::string_view> cases[] = {
        {5, "Illegal function call"},   {7, "Out of memory"},           {25, "Device fault"},
        {53, "File not found"},         {57, "Device I/O error"},       {61, "Disk full"},
        {62, "Input past end of file"}, {64, "Bad file name"},          {67, "Too many files"},
        {68, "Device unavailable"},     {70, "Permission denied"},      {71, "Disk not ready"},
        {72, "Disk-media error"},       {75, "Path/File access error"}, {0, "Unprintable error"},
        {6, "Unprintable error"},       {200, "Unprintable error"},     {-1, "Unprintable error"},
    };
    // The last four entries have no text of their own and fall back to the common one, a negative
    // number included.
    for (const auto& [failure, message] : cases)
        EXPECT_EQ(console::failureMessage(failure), message) << failure;
}

console::ProgramEnd endOf(auto&& raise) {
    try {
        raise();
    } catch (...) {
        // current_exception is null outside a handler, so the conversion has to happen inside the
        // catch block.
        return console::programEndOf(std::current_exception());
    }
    // Reached only when the callable threw nothing.
    return {};
}

TEST(ProgramEnds, AnyExceptionBecomesAFailureReport) {
    const console::ProgramEnd memory = endOf([] { throw std::bad_alloc(); });
    EXPECT_EQ(memory.kind, console::EndKind::failure);
    EXPECT_EQ(memory.failure, 7) << "Out of memory";
    const console::ProgramEnd other = endOf([] { throw std::runtime_error("unexpected"); });
    EXPECT_EQ(other.kind, console::EndKind::failure);
    // Compares the text, not the number, so any number without a message passes.
    EXPECT_EQ(console::failureMessage(other.failure), "Unprintable error");
    const console::ProgramEnd raised = endOf([] { console::raiseFailure(64); });
    EXPECT_EQ(raised.failure, 64);
    EXPECT_EQ(endOf([] { console::reportBreak(); }).kind, console::EndKind::userBreak);
}

} // namespace
