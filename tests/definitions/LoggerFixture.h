#pragma once

#include <string_view>

namespace vantrel::test {

/// A small RomRaider logger definition list, written for the tests. For the ECU id A62A904097
/// (listed second, in lower case, in E1's id list) it holds:
///   E1 "IAM*": 4-byte float, two conversions, the second in "multiplier" (dam_ext)
///   E2 "Feedback Knock Correction (4-byte)*": one conversion (fbk)
///   E3 "Target Boost": conversions in "psi" and "psi relative sea level"
///   E4 "Target Boost Relative": conversions in "bar", "psi", "psi relative sea level" (target_boost)
///   E5 "IAM" again: loses to E1
///   E6 "Fine Learning Knock Correction*": a bit parameter, so no address
///   E7 "Gear Position": length 8, so no address
///   E8 "Gear (Calculated)": 1 byte at "0X00abcd", uint8 (gear_ecu, rank 1 as E7 has no address)
///   E9 "Requested Torque": no conversions
///   E10 "Engine Load (4-Byte)": not a role's name
///   E11 "Requested Torque": only for another ECU id
/// and a standard parameter P8 with no ECU ids at all.
inline constexpr std::string_view loggerFixture = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<logger version="fixture">
  <protocols>
    <protocol id="SSM" baud="4800">
      <parameters>
        <parameter id="P8" name="Engine Speed" desc="P8" ecubyteindex="8" ecubit="0">
          <address length="2">0x00000e</address>
          <conversions><conversion units="rpm" expr="x/4" format="0"/></conversions>
        </parameter>
      </parameters>
      <ecuparams>
        <!-- knock and learning -->
        <ecuparam id="E1" name="IAM*" desc="E1" target="1">
          <ecu id="1B2C3D4E5F, a62a904097">
            <address length="4">0xFF6BD4</address>
          </ecu>
          <ecu id="9876543210"><address length="4">0xFF1111</address></ecu>
          <conversions>
            <conversion units="raw ecu value" expr="x" format="0.0000" storagetype="float"/>
            <conversion units="multiplier" expr="x" format="0.00" storagetype="float" gauge_min="0" gauge_max="1"/>
          </conversions>
        </ecuparam>
        <ecuparam id="E2" name="Feedback Knock Correction (4-byte)*" desc="E2">
          <ecu id="A62A904097"><address length="4">0xff8514</address></ecu>
          <conversions>
            <conversion units="degrees" expr="x" format="0.00" storagetype="float" gauge_min="-12" gauge_max="x"/>
          </conversions>
        </ecuparam>
        <ecuparam id="E3" name="Target Boost" desc="E3">
          <ecu id="A62A904097"><address length="2">0xFF6300</address></ecu>
          <conversions>
            <conversion units="psi" expr="x*0.01" format="0.0"/>
            <conversion units="psi relative sea level" expr="(x-760)*0.019" format="0.00"/>
          </conversions>
        </ecuparam>
        <ecuparam id="E4" name="Target Boost Relative" desc="E4">
          <ecu id="A62A904097"><address length="4">0xFF6310</address></ecu>
          <conversions>
            <conversion units="bar" expr="x/1000" format="0.000" storagetype="float"/>
            <conversion units="psi" expr="x/68.9" format="0.0" storagetype="float"/>
            <conversion units="psi relative sea level" expr="(x-760)*0.01933677" format="0.00" storagetype="float"
                        gauge_min="-15" gauge_max="30"/>
          </conversions>
        </ecuparam>
        <ecuparam id="E5" name="IAM" desc="E5">
          <ecu id="A62A904097"><address length="1">0xFF6BD1</address></ecu>
          <conversions><conversion units="multiplier" expr="x/16" format="0.00"/></conversions>
        </ecuparam>
        <ecuparam id="E6" name="Fine Learning Knock Correction*" desc="E6">
          <ecu id="A62A904097"><address bit="3">0xFF85B0</address></ecu>
          <conversions><conversion units="degrees" expr="x" format="0.00"/></conversions>
        </ecuparam>
        <ecuparam id="E7" name="Gear Position" desc="E7">
          <ecu id="A62A904097"><address length="8">0xFF6B5E</address></ecu>
          <conversions><conversion units="gear" expr="x" format="0"/></conversions>
        </ecuparam>
        <ecuparam id="E8" name="Gear (Calculated)" desc="E8">
          <ecu id="A62A904097">
            <address length="1">
              0X00abcd
            </address>
          </ecu>
          <conversions><conversion units="gear" expr="x+1" format="0" storagetype="uint8"/></conversions>
        </ecuparam>
        <ecuparam id="E9" name="Requested Torque" desc="E9">
          <ecu id="A62A904097"><address length="4">0xFF8898</address></ecu>
        </ecuparam>
        <ecuparam id="E10" name="Engine Load (4-Byte)" desc="E10">
          <ecu id="A62A904097"><address length="4">0xFF66B0</address></ecu>
          <conversions><conversion units="g/rev" expr="x" format="0.00" storagetype="float"/></conversions>
        </ecuparam>
        <ecuparam id="E11" name="Requested Torque" desc="E11">
          <ecu id="1B2C3D4E5F"><address length="4">0xFF8899</address></ecu>
          <conversions><conversion units="Nm" expr="x" format="0.0" storagetype="uint32"/></conversions>
        </ecuparam>
      </ecuparams>
    </protocol>
  </protocols>
</logger>
)xml";

}  // namespace vantrel::test
