// The customer tablet of a demo shop: the customer types the phone number,
// chooses to save or to use, and sees the shop program's answers. Messages go
// through the service's relay ("/ws/tablet/") to the shop's program.
"use strict";

const params = new URLSearchParams(location.search);
const shopId = params.get("shop") || "1001";
const $ = (id) => document.getElementById(id);
// The service put a session of this page into it; every request of the page
// names it, so that no other page can act as this tablet.
const session = document.querySelector('meta[name="tablet-session"]').content;

function ask(path, options = {}) {
  const headers = Object.assign({ "X-Tablet-Session": session }, options.headers || {});
  return fetch(path, Object.assign({}, options, { headers })).then((r) => r.json());
}

let socket = null;
let pointShop = false;
let mode = "save";
let digits = "010";
let handover = null; // the count the shop handed over, while it waits

function formatPhone(d) {
  if (d.length <= 3) return d + "-";
  if (d.length <= 7) return d.slice(0, 3) + "-" + d.slice(3);
  const middle = d.length === 10 ? 3 : 4;
  return d.slice(0, 3) + "-" + d.slice(3, 3 + middle) + "-" + d.slice(3 + middle);
}

function showPhone() { $("phone").textContent = formatPhone(digits); }

function say(text, kind) {
  const box = $("answer");
  box.textContent = text;
  box.className = "answer" + (kind ? " " + kind : "");
}

function send(message) {
  if (!socket || socket.readyState !== WebSocket.OPEN) {
    say("매장과 연결되어 있지 않습니다.", "no");
    return false;
  }
  socket.send(JSON.stringify(message));
  return true;
}

function phoneReady() {
  if (digits.length < 10) {
    say("휴대폰 번호를 정확히 입력해 주세요.", "no");
    return false;
  }
  return true;
}

function setMode(next) {
  mode = next;
  $("mode-save").classList.toggle("active", mode === "save");
  $("mode-use").classList.toggle("active", mode === "use");
  const stampUse = mode === "use" && !pointShop;
  $("count-box").hidden = stampUse;
  $("benefit-box").hidden = !stampUse;
  $("count-label").textContent = (mode === "save" ? "적립할 " : "사용할 ") + (pointShop ? "포인트" : "스탬프");
  $("send").textContent = mode === "save" ? "적립 요청" : "사용 요청";
  if (mode === "use" && pointShop && $("count").value === "1") $("count").value = "100";
}

async function loadBenefits() {
  if (!phoneReady()) return;
  const reply = await ask(`/tablet/benefits?shop=${encodeURIComponent(shopId)}&phone=${digits}`);
  const list = $("benefits");
  list.textContent = "";
  if (!reply.result) { say(reply.msg || "혜택을 불러오지 못했습니다.", "no"); return; }
  if (reply.list.length === 0) say("사용할 수 있는 혜택이 없습니다.", "");
  reply.list.forEach((b, i) => {
    const item = document.createElement("li");
    const box = document.createElement("input");
    box.type = "checkbox";
    box.id = "benefit-" + i;
    box.dataset.benefit = JSON.stringify({ cards_id: b.cards_id, memcards_id: b.memcards_id, count: b.count, name: b.name });
    const label = document.createElement("label");
    label.htmlFor = box.id;
    label.textContent = `${b.name} (스탬프 ${b.count}개)`;
    item.append(box, label);
    list.append(item);
  });
}

function request() {
  if (!phoneReady()) return;
  const count = String(Math.max(0, parseInt($("count").value, 10) || 0));
  if (mode === "save") {
    if (send({ cmd: "save", type: "member_send", phone: digits, count })) say("매장에 적립을 요청했습니다.", "");
  } else if (pointShop) {
    if (send({ cmd: "use_point", type: "member_send", phone: digits, count })) say("매장에 사용을 요청했습니다.", "");
  } else {
    const list = [...document.querySelectorAll("#benefits input:checked")].map((b) => JSON.parse(b.dataset.benefit));
    if (list.length === 0) { say("사용할 혜택을 선택해 주세요.", "no"); return; }
    if (send({ cmd: "use_stamp", type: "member_send", phone: digits, list })) say("매장에 사용을 요청했습니다.", "");
  }
}

function endHandover(text, kind) {
  handover = null;
  $("handover").hidden = true;
  $("send").hidden = false;
  say(text, kind);
}

async function handoverSave() {
  if (!phoneReady() || handover === null) return;
  const reply = await ask(`/tablet/save?shop=${encodeURIComponent(shopId)}`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ phone: digits, point: handover }),
  });
  if (!reply.result) { say(reply.msg || "적립하지 못했습니다.", "no"); return; }
  send({ cmd: "temp_finish", type: "member_send" });
  endHandover("적립 완료 되었습니다.", "ok");
}

function onProgramMessage(text) {
  let m;
  try { m = JSON.parse(text); } catch (e) { return; }
  if (m.type !== "shop_send") return;
  if (m.cmd === "temp_save") {
    handover = String(m.point || "0");
    digits = "010";
    showPhone();
    $("handover-text").textContent = `매장에서 번호 입력을 요청했습니다. 번호를 입력하면 ${handover}${pointShop ? "포인트" : "개"}가 적립됩니다.`;
    $("handover").hidden = false;
    $("send").hidden = true;
    say("휴대폰 번호를 입력해 주세요.", "");
  } else if (m.cmd === "temp_cancel") {
    endHandover("매장에서 번호 입력 요청을 취소했습니다.", "no");
  } else if (m.is_save === true) {
    say(`적립 완료 되었습니다. (${m.point}${pointShop ? "P" : "개"})`, "ok");
  } else if (m.is_save === false) {
    say("적립이 취소되었습니다.", "no");
  } else if (m.is_use === true) {
    say(`사용 완료 되었습니다. ${m.name ? m.name + " " : ""}(${m.point}${pointShop ? "P" : "개"})`, "ok");
  } else if (m.is_use === false) {
    say("사용이 취소되었습니다.", "no");
  }
}

function connect(token, port) {
  socket = new WebSocket(`ws://${location.hostname}:${port}/ws/tablet/?type=tablet&token=${encodeURIComponent(token)}`);
  socket.onopen = () => { $("status").textContent = "연결됨"; $("status").className = "status on"; };
  socket.onclose = () => {
    $("status").textContent = "연결 끊김";
    $("status").className = "status off";
    setTimeout(() => connect(token, port), 3000);
  };
  socket.onmessage = (event) => {
    if (typeof event.data === "string") onProgramMessage(event.data);
    else event.data.text().then(onProgramMessage);
  };
}

async function start() {
  document.querySelectorAll("#keypad button").forEach((b) => b.addEventListener("click", () => {
    const key = b.dataset.key;
    if (key === "clear") digits = "010";
    else if (key === "back") digits = digits.length > 3 ? digits.slice(0, -1) : digits;
    else if (digits.length < 11) digits += key;
    showPhone();
  }));
  $("mode-save").addEventListener("click", () => setMode("save"));
  $("mode-use").addEventListener("click", () => setMode("use"));
  $("count-minus").addEventListener("click", () => { $("count").value = Math.max(0, (parseInt($("count").value, 10) || 0) - (pointShop ? 100 : 1)); });
  $("count-plus").addEventListener("click", () => { $("count").value = (parseInt($("count").value, 10) || 0) + (pointShop ? 100 : 1); });
  $("load-benefits").addEventListener("click", loadBenefits);
  $("send").addEventListener("click", request);
  $("handover-save").addEventListener("click", handoverSave);
  $("handover-cancel").addEventListener("click", () => {
    send({ cmd: "temp_cancel", type: "member_send" });
    endHandover("번호 입력을 취소했습니다.", "no");
  });
  showPhone();
  const shop = await ask(`/tablet/session?shop=${encodeURIComponent(shopId)}`);
  if (!shop.result) { say(shop.msg || "매장을 찾을 수 없습니다.", "no"); return; }
  pointShop = shop.point_shop;
  $("shop-name").textContent = shop.name + " · 고객 태블릿";
  document.title = shop.name + " 고객 태블릿";
  setMode("save");
  connect(shop.token, shop.ws_port);
}

start();
