// Typed solver options (boolean, 32-bit integer, double) with a name, a
// description, a category ("CORE" or "SIMP") and, for numbers, a range.
// Options can parse a command-line word (-name, -no-name, -name=value) and
// print a help line on the standard error stream.
//
// The built-in options form one value, SolverOptions, that its maker owns:
// a caller fills one in (from words of a command line, say) and passes it to
// the solvers it makes, which copy the values of their categories at
// construction; a solver made without one reads the defaults. No option is
// shared between callers:
//
//     SolverOptions options;
//     options.parseArgument("-rnd-freq=0.1");
//     SimpSolver solver(options);
#pragma once

#include <cstdint>

#include "satsolver/Vector.h"

namespace Lumisat {

class Option {
 public:
  virtual ~Option() = default;
  // True when the word names this option (its value is then set).
  virtual bool parseArgument(const char* text) = 0;
  virtual void printHelp(bool verbose) const = 0;

  const char* name;
  const char* description;
  const char* category;
  const char* typeName;

 protected:
  Option(const char* name, const char* description, const char* category, const char* typeName);
};

class BoolOption : public Option {
 public:
  BoolOption(const char* category, const char* name, const char* description, bool defaultValue);
  bool parseArgument(const char* text) override;
  void printHelp(bool verbose) const override;
  bool value;
};

class IntOption : public Option {
 public:
  IntOption(const char* category, const char* name, const char* description, int32_t defaultValue,
            int32_t minimum, int32_t maximum);
  bool parseArgument(const char* text) override;
  void printHelp(bool verbose) const override;
  int32_t minimum;
  int32_t maximum;
  int32_t value;
};

class DoubleOption : public Option {
 public:
  DoubleOption(const char* category, const char* name, const char* description, double defaultValue,
               double minimum, double maximum, bool minimumInclusive, bool maximumInclusive);
  bool parseArgument(const char* text) override;
  void printHelp(bool verbose) const override;
  double minimum;
  double maximum;
  bool minimumInclusive;
  bool maximumInclusive;
  double value;
};

// The built-in options with their defaults: the "SIMP" category first, then
// "CORE". Not copyable (the list points at the members).
class SolverOptions {
 public:
  SolverOptions();
  SolverOptions(const SolverOptions&) = delete;
  SolverOptions& operator=(const SolverOptions&) = delete;

  // Every option, in the order above.
  const Vector<Option*>& all() const { return all_; }
  // Sets the option the word names; false when it names none.
  bool parseArgument(const char* text);

  BoolOption asymm;
  BoolOption rcheck;
  BoolOption elim;
  IntOption grow;
  IntOption clLim;
  IntOption subLim;
  DoubleOption simpGcFrac;

  DoubleOption varDecay;
  DoubleOption claDecay;
  DoubleOption rndFreq;
  DoubleOption rndSeed;
  IntOption ccminMode;
  IntOption phaseSaving;
  BoolOption rndInit;
  BoolOption luby;
  IntOption rfirst;
  DoubleOption rinc;
  DoubleOption gcFrac;
  IntOption minLearnts;

 private:
  Vector<Option*> all_;
};

}  // namespace Lumisat
