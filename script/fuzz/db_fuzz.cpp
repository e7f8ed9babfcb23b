// Fuzz target of the database built-ins over damaged tables: the input is a table's data
// file image; a script opens it, reads its structure and every field of its first records
// as script values, and indexes it on its first field. Whatever the bytes, the script ends
// with a result, never a crash. Built with clang's libFuzzer only.
#include <string>

#include "dosapi/dos.h"
#include "script/builtins/core.h"
#include "script/engine.h"
#include "script/units.h"
#include "script/vm/run.h"
#include "testsupport/testsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static testsupport::TempDrive drive('F', testsupport::DriveBacking::Memory);
  static script::Engine engine;
  static const bool ready = [] {
    if (!script::InitEngine(engine) || !script::RegisterCoreBuiltins(engine)) return false;
    engine.runningTaskId = 1;
    dos::currentContext().currentDrive = uint8_t('F' - 'A');
    return true;
  }();
  if (!ready) std::abort();
  testsupport::putHostBytes(drive.hostPath("FUZZ.DBF"), {data, size});
  std::string text =
      "IF (DBUSE('FUZZ'))\ns = DBSTRUCT()\nFOR (r = 0; r < 20 && !DBEOF(); r++)\n"
      "FOR (f = 1; f <= DBFIELDCOUNT(); f++)\nv = DBFIELDGET(f)\nEND\nDBSKIP()\nEND\n"
      "DBCREATEINDEX('FUZZ.DX', DBFIELDNAME(1), 0)\nDBGOBOTTOM()\nDBCLOSE()\nEND\n";
  (void)script::RunScriptText(engine, "FUZZ", text);
  // The next input compiles MAIN again, which a MAIN still defined would refuse as a
  // duplicate; and a unit left defined at exit is a leak.
  script::FreeScriptUnits(engine);
  script::ClearScriptError(engine);
  return 0;
}
