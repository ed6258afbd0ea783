#pragma once
// The framework context: a named, titled object that the program constructs
// once, before any other framework object, as ROOT programs do. It carries no
// behaviour beyond its name and title.

#include <string>

using VoidFuncPtr_t = void (*)();

class TROOT {
public:
  // name and title are copied; initfunc is a null-terminated list of
  // initialisation functions, each called once at construction (may be null).
  TROOT(const char* name, const char* title, VoidFuncPtr_t* initfunc = nullptr);
  TROOT(const TROOT&) = delete;
  TROOT& operator=(const TROOT&) = delete;

  const char* GetName() const { return fName.c_str(); }
  const char* GetTitle() const { return fTitle.c_str(); }

private:
  std::string fName;
  std::string fTitle;
};
