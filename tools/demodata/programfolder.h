#pragma once
#include "demodata.h"

namespace hb {

class TDM;

namespace demodata {

// Fills the database of an opened program folder with demonstration records
// and moves the archive-number counter of config.ini (and of the
// application state) past them; gives the company name "演示物流有限公司"
// when none is set. A database that already holds vehicles is refused with
// hb::Error and left alone. The archive numbers start at the counter.
Result fillProgramFolder(TDM& dm, Options options);

} // namespace demodata

} // namespace hb
