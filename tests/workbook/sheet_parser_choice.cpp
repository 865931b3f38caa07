// Chooses the sheet parser of a reader test program before any test runs: the tokenizer (the
// reader's default) or, in the program built with YOV_SHEETS_WITH_EXPAT, expat alone.
#include <gtest/gtest.h>

#include "sheet_parser.h"

namespace {

class SheetParserChoice : public testing::Environment {
  public:
    void SetUp() override {
#ifdef YOV_SHEETS_WITH_EXPAT
        yov::set_sheet_parser(yov::SheetParser::expat);
#else
        yov::set_sheet_parser(yov::SheetParser::tokenizer);
#endif
    }
};

const testing::Environment* const choice = testing::AddGlobalTestEnvironment(new SheetParserChoice);

}  // namespace
