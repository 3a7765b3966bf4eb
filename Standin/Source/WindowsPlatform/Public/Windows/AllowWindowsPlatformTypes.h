// In the engine this opens a bracket around Windows headers (it lets their macros and types in). The stand-in's
// Windows headers define nothing that could clash with engine names, so there is nothing to bracket.
