<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>GodDescriptors</name>
    <message>
        <source>VANILLA</source>
        <translation>Vanille</translation>
    </message>
    <message>
        <source>JASMIN</source>
        <translation>Jasmin</translation>
    </message>
    <message>
        <source>JASMINE</source>
        <translation>Jasmin</translation>
    </message>
</context>
</TS>
