// The `qsc` command run as a process: exit status, the bytes written to standard output
// and the error message on standard error, for scripts, expressions and bad invocations.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "testsupport/testsupport.h"

namespace {

using Outcome = testsupport::ProgramRun;

class QscTest : public ::testing::Test {
 protected:
  testsupport::TempDrive drive_{'Q'};
  void write(const std::string& name, const std::string& text) {
    std::ofstream(drive_.hostPath(name), std::ios::binary) << text;
  }
  // bin/qsc with `args`, started in the drive's folder.
  Outcome run(const std::vector<std::string>& args) {
    return testsupport::runProgram(CORVANE_BIN_DIR "/qsc", args, drive_.root());
  }
};

TEST_F(QscTest, RunsAScriptAndWritesItsOutputByteForByte) {
  write("hello.qsc",
        "x = 6 * 7\r\nPRINT('x = ', x)\r\nPRINTLN()\r\nPRINTLN(square(1.5), ' ', 'a' + 1)\r\n"
        "FUNCTION square(v)\r\nRETURN v * v\r\nEND\r\n");
  const Outcome o = run({"hello.qsc", "first", "second"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "x = 42\r\n2.25 a1\r\n");
  EXPECT_EQ(o.err, "");
}

TEST_F(QscTest, ScriptsHaveTheArrayBuiltins) {
  write("arrays.qsc", "a[5] = 1\na[2] = 1\na[9] = 1\nPRINTLN(AMINI(a), ' ', AMAXI(a), ' ', AMAXI('s'))\n");
  const Outcome o = run({"arrays.qsc"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "2 9 (NULL)\r\n");
  EXPECT_EQ(o.err, "");
}

TEST_F(QscTest, ScriptsReadTheirArgumentsAndUseTheCoreBuiltins) {
  write("args.qsc",
        "PRINTLN(PCOUNT(), ' ', PARAM(1), ' ', UPPER(PARAM(2)), ' ', TYPE(PARAM(3)))\n"
        "h = FILECREATE('OUT.TXT')\nFILEWRITE(h, PARAM(1))\nFILECLOSE(h)\n"
        "PRINTLN(FILE('out.txt'), ' ', DTOC(CTOD('10/01/95')), ' ', STR(0.00123))\n");
  Outcome o = run({"args.qsc", "it's", "two words"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "2 it's TWO WORDS U\r\n1 10/01/95 1.23e-3\r\n");
  std::ifstream written(drive_.hostPath("OUT.TXT"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), std::istreambuf_iterator<char>()), "it's");
  o = run({"args.qsc"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "0 (NULL)  U\r\n1 10/01/95 1.23e-3\r\n");
}

TEST_F(QscTest, CompileAndRunTimeErrorsExitWithStatusOne) {
  struct Case {
    const char* source;
    const char* out;
    const char* err;
  } cases[] = {
      {"PRINTLN('never')\nIF (1", "", "(2) error E132: Missing ')'.\n"},
      {"PRINT('a')\nELSE", "", "(2) error E134: Missing matching IF statement.\n"},
      {"PRINT('before')\nx = f(0)\nFUNCTION f(d)\nRETURN 10 / d\nEND", "before",
       "(4) error E35: Divide by zero.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    write("bad.qsc", c.source);
    const Outcome o = run({"bad.qsc"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.err, c.err);
  }
}

// A NUL byte is an error on its own line, wherever it stands (a string literal included);
// after the Ctrl-Z that ends the text it is not part of the script.
TEST_F(QscTest, NulBytesAreRefusedOnTheirLine) {
  using namespace std::string_literals;
  struct Case {
    std::string source;
    int status;
    const char* out;
    const char* err;
  } cases[] = {
      {"PRINTLN(\"a\")\n\0((("s, 1, "", "(2) error E39: Illegal expression.\n"},
      {"x = 1\r\nPRINTLN('a\0b')"s, 1, "", "(2) error E39: Illegal expression.\n"},
      {"\0"s, 1, "", "(1) error E39: Illegal expression.\n"},
      {"PRINTLN('a')\n\x1a\0((("s, 0, "a\r\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    write("nul.qsc", c.source);
    const Outcome o = run({"nul.qsc"});
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.err, c.err);
  }
}

TEST_F(QscTest, HelpPrintsTheUsage) {
  write("--help", "PRINTLN('not run')");
  for (const char* option : {"--help", "-h"}) {
    const Outcome o = run({option});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out.rfind("usage: qsc", 0), 0u) << o.out;
    EXPECT_EQ(o.err, "");
  }
}

// A machine named on the command line opens as corva opens it: a named host file that is
// missing stops qsc before the script runs; a new machine folder is created with its drives.
TEST_F(QscTest, MachineOptionsOpenTheMachine) {
  write("m.qsc", "PRINTLN('ran')");
  Outcome o = run({"--host", drive_.root() + "/none.ini", "m.qsc"});
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.out, "");
  EXPECT_NE(o.err.find("host configuration file not found"), std::string::npos) << o.err;

  o = run({"--home=" + drive_.root() + "/machine", "m.qsc"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "ran\r\n");
  EXPECT_TRUE(std::ifstream(drive_.hostPath("machine/host.ini")).good());
}

TEST_F(QscTest, EvaluatesOneExpression) {
  struct Case {
    const char* expression;
    int status;
    const char* out;
    const char* err;
  } cases[] = {
      {"1 + 2 * 3", 0, "7\r\n", ""},
      {"7 / 2", 0, "3.5\r\n", ""},
      {"'ab' + 'cd'", 0, "abcd\r\n", ""},
      {"x", 0, "(NULL)\r\n", ""},
      {"{1, 2}", 0, "(ARRAY)\r\n", ""},
      {"x := 'v', @x", 0, "v\r\n", ""},
      {"1 % 0", 1, "", "(1) error E35: Divide by zero.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    const Outcome o = run({"-e", c.expression});
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.err, c.err);
  }
}

TEST_F(QscTest, BadInvocationsAreRefused) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"-e"}, std::vector<std::string>{"missing.qsc"},
        std::vector<std::string>{"."}}) {
    const Outcome o = run(args);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err, "");
  }
}

}  // namespace

namespace {

// Tasks the script starts run on after its last line, until every one has ended; an error
// in one is reported with its name and fails the run.
TEST_F(QscTest, TasksStartedByTheScriptRunToTheirEnd) {
  write("tasks.qsc",
        "TASKADD('ONE', \"PRINTLN('one')\")\nSPAWN('TWO', 'loop()')\nPRINTLN('main')\n"
        "FUNCTION loop\nFOR (i = 0; i < 3; i++)\nPRINTLN('two ', i)\nEND\nEND\n");
  Outcome o = run({"tasks.qsc"});
  EXPECT_EQ(o.status, 0);
  // The script's units are global (it is task 0's code), so TWO reaches loop().
  EXPECT_EQ(o.out, "one\r\nmain\r\ntwo 0\r\ntwo 1\r\ntwo 2\r\n");
  EXPECT_EQ(o.err, "");

  write("bad.qsc", "TASKADD('BAD', '1 / 0')\nPRINTLN('main')\n");
  o = run({"bad.qsc"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "main\r\n");
  EXPECT_EQ(o.err, "qsc: task BAD: (0) error E35: Divide by zero.\n");
}

// Each task has its own work areas: a task opens the script's table in area 1 too, moves and
// closes it, and the script's area 1 keeps its own record, open.
TEST_F(QscTest, TwoTasksUseAreaOneIndependently) {
  write("areas.qsc",
        "DBCREATE('P.DBF', {{'NAME', 'C', 4}})\nDBUSE('P')\nFOR (i = 1; i <= 4; i++)\nDBAPPEND()\n"
        "DBASSIGN('NAME', 'r' + LTRIM(STR(i)))\nEND\nDBGOTO(2)\nSPAWN('T', 'other()')\n"
        "FOR (k = 0; k < 40; k++)\nEND\nPRINTLN('main ', DBSELECT(), ' ', DBRECNO(), ' ', NAME, ' ', "
        "DBUSED())\n"
        "FUNCTION other\nPRINTLN('task ', DBUSED())\nDBUSE('P')\nDBGOTO(3)\n"
        "PRINTLN('task ', DBSELECT(), ' ', DBRECNO(), ' ', NAME)\nDBCLOSE()\nEND\n");
  const Outcome o = run({"areas.qsc"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "task 0\r\ntask 1 3 r3  \r\nmain 1 2 r2   1\r\n");
}

TEST_F(QscTest, BuildsCompiledImagesAndRunsThem) {
  write("prog.qsc",
        "PRINTLN(twice(21), ' ', UPPER_OF('x'))\nFUNCTION twice(n)\nRETURN n * 2\nEND\n"
        "FUNCTION UPPER_OF(s)\nRETURN s + '!'\nEND\n");
  const Outcome source = run({"prog.qsc"});
  Outcome o = run({"-c", "prog.qsc", "-o", "PROG.QSX"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  o = run({"PROG.QSX"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, source.out);
  EXPECT_EQ(o.out, "42 x!\r\n");

  const std::string image = testsupport::hostText(drive_.hostPath("PROG.QSX"));
  write("CUT.QSX", image.substr(0, image.size() / 2));
  o = run({"CUT.QSX"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "qsc: CUT.QSX: damaged compiled script: length field does not match\n");

  write("broken.qsc", "x = (1\n");
  o = run({"-c", "broken.qsc", "-o", "B.QSX"});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("error E"), std::string::npos);
  EXPECT_EQ(run({"-c", "prog.qsc"}).status, 2);  // no -o
  o = run({"-c", "prog.qsc", "-o", "nofolder/P.QSX"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "qsc: cannot write nofolder/P.QSX\n");
}

}  // namespace
