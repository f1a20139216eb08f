// A real service program for the service tests. Built twice: one answers the
// stop request at once, the other (SERVICE_IGNORES_STOP) acknowledges it and goes
// on running. As a backstop the ignoring one ends by itself after two
// minutes, so that no test can leave it behind for good.
#include "base/windows_api.h"

namespace {

SERVICE_STATUS_HANDLE statusHandle = nullptr;
SERVICE_STATUS status = {};
HANDLE stopEvent = nullptr;

void Report(DWORD state) {
  status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  status.dwCurrentState = state;
  status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
  status.dwWin32ExitCode = NO_ERROR;
  SetServiceStatus(statusHandle, &status);
}

DWORD WINAPI Control(DWORD control, DWORD, void*, void*) {
  switch (control) {
    case SERVICE_CONTROL_STOP:
#ifndef SERVICE_IGNORES_STOP
      SetEvent(stopEvent);
#endif
      return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE:
      SetServiceStatus(statusHandle, &status);
      return NO_ERROR;
    default:
      return ERROR_CALL_NOT_IMPLEMENTED;
  }
}

void WINAPI ServiceMain(DWORD, LPSTR*) {
  statusHandle = RegisterServiceCtrlHandlerExA("", Control, nullptr);
  if (!statusHandle) return;
  Report(SERVICE_RUNNING);
#ifdef SERVICE_IGNORES_STOP
  WaitForSingleObject(stopEvent, 120000);
#else
  WaitForSingleObject(stopEvent, INFINITE);
#endif
  Report(SERVICE_STOPPED);
}

}  // namespace

int main() {
  stopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  char name[] = "";
  SERVICE_TABLE_ENTRYA table[] = {{name, ServiceMain}, {nullptr, nullptr}};
  StartServiceCtrlDispatcherA(table);
  return 0;
}
