// Typed solver options (boolean, 32-bit integer, double) with a name, a
// description, a category ("CORE" or "SIMP") and, for numbers, a range. Each
// option object registers itself in one process-wide registry when it is
// constructed; solvers copy the values of their category at construction.
// Options can parse a command-line word (-name, -no-name, -name=value) and
// print a help line on the standard error stream.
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

// Every option in construction order (the registry does not own them).
Vector<Option*>& optionRegistry();

// The built-in options: the "SIMP" category first, then "CORE".
namespace options {
extern BoolOption asymm;
extern BoolOption rcheck;
extern BoolOption elim;
extern IntOption grow;
extern IntOption clLim;
extern IntOption subLim;
extern DoubleOption simpGcFrac;

extern DoubleOption varDecay;
extern DoubleOption claDecay;
extern DoubleOption rndFreq;
extern DoubleOption rndSeed;
extern IntOption ccminMode;
extern IntOption phaseSaving;
extern BoolOption rndInit;
extern BoolOption luby;
extern IntOption rfirst;
extern DoubleOption rinc;
extern DoubleOption gcFrac;
extern IntOption minLearnts;
}  // namespace options

}  // namespace Lumisat
