// The automation servers of the session, by programmatic name.
#pragma once

class IDispatch;

namespace wordimpl {
IDispatch* CreateWordApplication();
}
namespace excelimpl {
IDispatch* CreateExcelApplication();
}
