// Finding a network printer again by its MAC address when its address
// changed: the computer's ARP table, MAC texts, the candidate hosts of the
// printer's network and a short TCP probe. The ARP table, the probe and the
// candidate list are replaceable slots (tests only).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "transversal/impresora_envio/ranura.h"

namespace transversal::impresora_envio {

struct EntradaArp {
  std::string ip;
  std::string mac;  // normalised
  friend bool operator==(const EntradaArp&, const EntradaArp&) = default;
};
using TablaArp = std::vector<EntradaArp>;

// Trimmed, lower case, "-" as ":"; exactly 17 characters; none for the
// empty text, another length, broadcast and all zeros.
std::optional<std::string> normalizar_mac(std::string_view texto);

// The table in the output of `arp -a` (Windows) or in /proc/net/arp
// (Linux), which share what matters: per line, the first dotted quad and
// the first MAC. One entry per address, the later MAC kept in the place of
// the first.
TablaArp leer_salida_arp(std::string_view salida);

// This computer's table: /proc/net/arp read as above (empty when it cannot
// be read).
TablaArp leer_tabla_arp();

using LectorArp = std::function<TablaArp()>;
Ranura<LectorArp>& ranura_de_tabla_arp();
TablaArp tabla_arp();

// The MAC of the first entry whose address text equals `ip`.
std::optional<std::string> mac_de_ip(std::string_view ip);

// The 254 hosts x.y.z.1 to x.y.z.254 of this computer's address toward
// `ip` (learnt from a UDP socket connected without sending), without that
// address; empty when it cannot be learnt.
std::vector<std::string> direcciones_de_la_red(std::string_view ip);
using ListaDeCandidatos = std::function<std::vector<std::string>(std::string_view ip)>;
Ranura<ListaDeCandidatos>& ranura_de_candidatos();

// Whether the first address of host:port accepts a TCP connection within
// the timeout (closed at once).
bool probar_conexion(const std::string& host, uint16_t puerto, std::chrono::milliseconds timeout);
using Sonda = std::function<bool(const std::string& host, uint16_t puerto)>;
Ranura<Sonda>& ranura_de_sonda();
// probar_conexion with 300 ms, or the installed probe.
bool sondear_puerto(const std::string& host, uint16_t puerto);

// The address at which the printer of this MAC now answers at `puerto`:
// first its other entries of the ARP table, then a scan of the network by
// 32 threads for at most 6 s, read against the ARP table again. The current
// address is never probed.
std::optional<std::string> buscar_impresoras_red(std::string_view mac, std::string_view ip_actual, uint16_t puerto);

}  // namespace transversal::impresora_envio
