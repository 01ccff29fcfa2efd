<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>FormulaGridModel</name>
    <message numerus="yes">
        <source>Modified for %1 — removed %n unsuitable material(s) with no substitute: %2</source>
        <translation>
            <numerusform>Modified for %1 — removed %n unsuitable material with no substitute: %2</numerusform>
            <numerusform>Modified for %1 — removed %n unsuitable materials with no substitute: %2</numerusform>
        </translation>
    </message>
</context>
</TS>
