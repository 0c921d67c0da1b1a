#pragma once

#include "tools/pdb_writer/pdb_writer.h"

namespace pdb_writer {

// The bytes of examples/CorvelDB.pdb.
Bytes SampleDatabase();

}  // namespace pdb_writer
