<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>QtBaseFixture</name>
    <message>
        <source>Base</source>
        <translation>Basis</translation>
    </message>
</context>
</TS>
